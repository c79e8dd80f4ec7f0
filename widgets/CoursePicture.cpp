#include "widgets/CoursePicture.h"

#include "base/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QWidget>

namespace course_picture {

namespace {

// Where no screen can be asked: a large desktop's.
constexpr int FallbackSide = 3840;

} // namespace

bool Decodable(QImageReader& reader) {
    const QSize size = reader.size();
    return size.isValid() && !size.isEmpty() && qint64(size.width()) * size.height() <= MaxPixels;
}

QImage Read(const QString& path, const QSize& bound, QSize* natural) {
    // Opening a pipe or a device to read would wait for a writer, on the GUI thread.
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return QImage();
    QFile file;
    if (safefile::Open(file, path, QIODevice::ReadOnly) != 0)
        return QImage();
    QImageReader reader(&file);
    if (!Decodable(reader))
        return QImage();
    const QSize size = reader.size();
    if (natural)
        *natural = size;
    if (bound.isValid() && (size.width() > bound.width() || size.height() > bound.height()))
        reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

int ScreenSide(const QWidget* widget) {
    const QScreen* where = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    if (!where)
        return FallbackSide;
    const QSize pixels = where->geometry().size() * where->devicePixelRatio();
    return qMax(pixels.width(), pixels.height());
}

} // namespace course_picture
