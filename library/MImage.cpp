#include "library/MImage.h"

#include "library/Pictures.h"
#include "widgets/CoursePicture.h"

#include <QDir>
#include <QImage>
#include <QPainter>

// Qt's own blur, the one QGraphicsBlurEffect uses; exported by QtWidgets but declared only in a
// private header, which the build does not depend on.
Q_WIDGETS_EXPORT void qt_blurImage(QPainter* p, QImage& blurImage, qreal radius, bool quality, bool alphaOnly,
                                   int transposed = 0);

namespace {

// The blur's radius in the pixels of the picture's own file: what the backdrop looks like is
// kept whatever size the copy it is made from.
constexpr qreal BlurRadius = 60.0;

} // namespace

MImage::MImage(QWidget* parent) : QFrame(parent) {}

QSize MImage::Shown() const {
    const int side = course_picture::ScreenSide(this);
    return QSize(side, side);
}

void MImage::Show(const QString& name) {
    // The name comes from the course description; an empty folder would mean the working directory.
    if (name.isEmpty() || dir.isEmpty() || !Pictures::Safe(name)) {
        hide();
        return;
    }
    // The backdrop at its largest spans the screen's longer side and the square less, so a copy
    // that fits a square of that side is all that is ever drawn, blurred or kept.
    QSize natural;
    QImage image = course_picture::Read(QDir(dir).filePath(name), Shown(), &natural);
    if (image.isNull()) {
        hide();
        return;
    }
    picture = QPixmap::fromImage(image);
    blurred = QPixmap(picture.size());
    blurred.fill(Qt::transparent);
    {
        QPainter painter(&blurred);
        qt_blurImage(&painter, image, BlurRadius * image.width() / natural.width(), false, false);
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
