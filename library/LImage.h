#pragma once

#include <QLabel>

// A picture label whose height follows its width in the picture's proportions, so a picture
// scaled to the available width keeps its shape.
class LImage : public QLabel {
    Q_OBJECT
public:
    explicit LImage(QWidget* parent = nullptr);

    // Shows `pixmap` scaled to the label, which may shrink to 1 x 1 and keeps the picture's
    // proportions from then on.
    void SetPicture(const QPixmap& pixmap);
    // Shows the picture of the file `path` as SetPicture does, decoded no larger than the screen
    // (course_picture::Read). False, the label unchanged, when there is none to show: not a plain
    // file, not a picture, or one of more than course_picture::MaxPixels.
    bool Load(const QString& path);
    // The proportions to keep; 0 x 0 keeps none.
    void SetNatural(int width, int height);
    QSize Natural() const { return QSize(naturalWidth, naturalHeight); }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    int naturalWidth = 0;
    int naturalHeight = 0;
};
