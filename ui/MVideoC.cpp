/*
 * Draws the held frame with QPainter over the whole widget, or black when there is none.
 */
#include "ui/MVideoC.h"

#include <QImage>
#include <QPainter>

extern "C" {
#include <libavutil/frame.h>
}

MVideoC::MVideoC(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
}

void MVideoC::Size(const QPoint& position, const QSize& size) {
    move(position);
    setFixedSize(size);
    target = QRect(QPoint(0, 0), size);
}

void MVideoC::Show(int w, int h) {
    setVisible(w > 0);
    // Leaves the widget black until the first frame after the size change arrives.
    Paint(nullptr);
    videoWidth = w;
    videoHeight = h;
}

void MVideoC::Paint(AVFrame* next) {
    Hold(next);
    // repaint draws at once instead of queueing, so a visible widget paints each frame before the
    // next can replace it.
    repaint();
}

void MVideoC::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    if (!frame) {
        painter.fillRect(target, Qt::black);
        return;
    }
    // A view of the frame's memory, not a copy.
    const QImage image(frame->data[0], frame->width, frame->height, frame->linesize[0], QImage::Format_RGB32);
    painter.drawImage(target, image);
}
