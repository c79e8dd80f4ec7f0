#include "library/MImage.h"

#include "library/Pictures.h"

#include <QDir>
#include <QImage>
#include <QPainter>

// Qt's own blur, the one QGraphicsBlurEffect uses; exported by QtWidgets but declared only in a
// private header, which the build does not depend on.
Q_WIDGETS_EXPORT void qt_blurImage(QPainter* p, QImage& blurImage, qreal radius, bool quality, bool alphaOnly,
                                   int transposed = 0);

MImage::MImage(QWidget* parent) : QFrame(parent) {}

void MImage::Show(const QString& name) {
    // The name comes from the course description; an empty folder would mean the working directory.
    if (name.isEmpty() || dir.isEmpty() || !Pictures::Safe(name)) {
        hide();
        return;
    }
    picture = QPixmap(QDir(dir).filePath(name));
    if (picture.width() <= 0) {
        hide();
        return;
    }
    QImage image = picture.toImage();
    blurred = QPixmap(picture.size());
    blurred.fill(Qt::transparent);
    {
        QPainter painter(&blurred);
        qt_blurImage(&painter, image, 60.0, false, false);
    }
    show();
    update();
}

QRect MImage::BackdropRect(const QSize& size) {
    const int w = size.width();
    const int h = size.height();
    const int s = qMax(w, h);
    const int d = s / 60;
    return QRect((w - s) / 2 - d, (h - s) / 2, s + d, s + 2 * d);
}

QRect MImage::PictureRect(const QSize& size) {
    const int w = size.width();
    const int h = size.height();
    const int m = qMin(w, h);
    const int k = m / 3;
    return QRect((w - m + k) / 2, (h - m + k) / 2, m - k, m - k);
}

void MImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    painter.setOpacity(0.8);
    painter.drawPixmap(BackdropRect(size()), blurred);
    painter.setOpacity(1);
    // Stretched to the square whatever its proportions: course pictures are made square.
    painter.drawPixmap(PictureRect(size()), picture);
}
