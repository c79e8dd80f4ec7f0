/*
 * Parses the stored SVG bytes afresh on every paint and draws them into the given rectangle;
 * pixmap() goes through the same paint(), and mode and state change nothing.
 */
#include "widgets/SVGIconEngine.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

SVGIconEngine::SVGIconEngine(const QByteArray& svg) : bytes(svg) {}

void SVGIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) {
    QSvgRenderer renderer(bytes);
    renderer.render(painter, rect);
}

QPixmap SVGIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, which would show through wherever the SVG draws
    // nothing.
    image.fill(Qt::transparent);
    QPixmap pixmap = QPixmap::fromImage(image, Qt::NoFormatConversion);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
}

QIconEngine* SVGIconEngine::clone() const {
    return new SVGIconEngine(bytes);
}
