#pragma once

#include <QFrame>
#include <QPixmap>
#include <QString>

// The picture viewer: a course's or an audio item's picture in a square in the middle, over a
// blurred, enlarged copy of itself that fills the rest of the player area. A picture larger than
// the screen is kept, and blurred, as a copy scaled down to it; one too large to decode at all
// (course_picture::MaxPixels) is not shown.
class MImage : public QFrame {
    Q_OBJECT
public:
    explicit MImage(QWidget* parent = nullptr);

    // The course's data folder; pictures are named relative to it.
    void SetDir(const QString& path) { dir = path; }
    const QString& Dir() const { return dir; }

    // Shows the picture `name` of the folder, or hides the viewer when there is none to show: an
    // empty name, a name that would leave the folder, a missing or unreadable file, a symbolic
    // link in the picture's place, a picture of more than course_picture::MaxPixels.
    void Show(const QString& name);
    // The most a picture is kept and drawn at, in device pixels: a square of the screen's longer
    // side.
    QSize Shown() const;

    const QPixmap& Picture() const { return picture; }
    const QPixmap& Blurred() const { return blurred; }

    // Where the backdrop and the picture go in a viewer of `size`.
    static QRect BackdropRect(const QSize& size);
    static QRect PictureRect(const QSize& size);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString dir;
    QPixmap picture;
    QPixmap blurred;
};
