/*
 * Keeps a picture label's height in step with its width, from the natural size SetPicture records.
 */
#include "library/LImage.h"

#include <QPixmap>

LImage::LImage(QWidget* parent) : QLabel(parent) {}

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
