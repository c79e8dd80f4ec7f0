/*
 * Fills a shared table of pixmaps by key: Render draws an SVG at the screen's pixel density, and
 * Turned derives the downward arrows from the upward ones. Lookups find nothing until Fill has
 * run.
 */
#include "library/Icon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>
#include <QTransform>

QHash<QString, QPixmap> Icon::Icons;

namespace {

QPixmap Render(const QString& path, int side) {
    QSvgRenderer svg(path);
    if (!svg.isValid())
        return {};
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // The pixmap is sized in device pixels: side 13 at ratio 1.5 gives 19.5, rounded to 20.
    const int pixels = qRound(side * ratio);
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(0, 0, pixels, pixels));
    painter.end();
    // Set only after painting, since a ratio set earlier would scale the painter's coordinates and
    // draw the picture too large.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QPixmap Turned(const QPixmap& pixmap) {
    if (pixmap.isNull())
        return {};
    QPixmap turned = pixmap.transformed(QTransform().rotate(180));
    // Gives the turned arrow the same logical size as its source.
    turned.setDevicePixelRatio(pixmap.devicePixelRatio());
    return turned;
}

} // namespace

void Icon::Fill() {
    for (const char* type : {"vid", "aud", "exm", "txt", "dls"}) {
        const QString name = QString::fromLatin1(type);
        Icons.insert(name, Render(QStringLiteral(":/img/") + name + QStringLiteral(".svg"), 13));
    }
    const QPixmap light = Render(QStringLiteral(":/img/arrow.svg"), 15);
    Icons.insert(QStringLiteral("uw"), light);
    Icons.insert(QStringLiteral("dw"), Turned(light));
    const QPixmap dark = Render(QStringLiteral(":/img/arrow_b.svg"), 15);
    Icons.insert(QStringLiteral("ub"), dark);
    Icons.insert(QStringLiteral("db"), Turned(dark));
}
