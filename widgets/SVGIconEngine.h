#pragma once

#include <QByteArray>
#include <QIconEngine>

// An icon drawn from SVG bytes held in memory, so an icon can be rebuilt from edited markup (the
// volume icon fades its waves this way) without touching the resource files.
class SVGIconEngine : public QIconEngine {
public:
    explicit SVGIconEngine(const QByteArray& svg);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;

    const QByteArray& Bytes() const { return bytes; }

private:
    QByteArray bytes;
};
