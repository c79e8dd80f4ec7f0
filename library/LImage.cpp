#include "library/LImage.h"

#include "widgets/CoursePicture.h"

#include <QPixmap>

LImage::LImage(QWidget* parent) : QLabel(parent) {}

bool LImage::Load(const QString& path) {
    // The label is never wider than the screen; its height follows the width, so a tall picture
    // keeps its height (MaxPixels bounds it).
    const QSize bound(course_picture::ScreenSide(this), QWIDGETSIZE_MAX);
    QSize natural;
    const QImage picture = course_picture::Read(path, bound, &natural);
    if (picture.isNull())
        return false;
    SetPicture(QPixmap::fromImage(picture));
    // The proportions are the file's own, not those of a copy rounded to whole pixels.
    SetNatural(natural.width(), natural.height());
    return true;
}

void LImage::SetPicture(const QPixmap& pixmap) {
    setScaledContents(true);
    setMinimumSize(1, 1);
    setPixmap(pixmap);
    SetNatural(pixmap.width(), pixmap.height());
}

void LImage::SetNatural(int width, int height) {
    naturalWidth = width;
    naturalHeight = height;
}

void LImage::resizeEvent(QResizeEvent* e) {
    // For a 400 x 300 picture, width 200 gives height 200 * 300 / 400 = 150. The check also
    // prevents division by zero.
    if (naturalWidth != 0)
        setFixedHeight(width() * naturalHeight / naturalWidth);
    QLabel::resizeEvent(e);
}
