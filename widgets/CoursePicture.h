#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class QImageReader;
class QWidget;

// Decoding a course's pictures. Their files come from the network, and a picture's file says
// little about what decoding it takes: a PNG of a few tens of KiB may stand for 20,000 x 20,000
// pixels, over a GiB once decoded, and decoding it stalls the window for seconds. So the size a
// file's header announces is read first, and a picture of more than MaxPixels is never decoded:
// it counts as no picture, as an unreadable file does.
namespace course_picture {

// 8192 x 8192 pixels: a picture of 256 MiB once decoded, larger than any course shows.
constexpr qint64 MaxPixels = qint64(8192) * 8192;

// Whether the picture `reader` would read may be decoded: its header names a size, of at most
// MaxPixels. Reads the header only, and may be called before QImageReader::read.
bool Decodable(QImageReader& reader);

// The picture of the file `path`, or a null image when there is none to show: not a plain file
// (a symbolic link in its place is not followed), not a picture, or more than MaxPixels. One
// larger than `bound` (when valid) comes scaled down to fit it, its proportions kept; `natural`
// (when given) gets the size of the file's own picture.
QImage Read(const QString& path, const QSize& bound = QSize(), QSize* natural = nullptr);

// The longer side, in device pixels, of the screen `widget` is on (the primary one while it is on
// none): nothing of a picture beyond it can be seen there.
int ScreenSide(const QWidget* widget);

} // namespace course_picture
