/*
 * Draws a spinner whose arc follows an endless two-second animation from 0 to 2. Show() stores the
 * progress and sets the animation going; each new value reaches Animate(), which keeps it as the
 * phase and repaints at once. Stop(), or a progress of 1 or more, halts the animation and hides
 * the widget.
 */
#include "widgets/WLoad.h"

#include <QPainter>
#include <QVariantAnimation>

WLoad::WLoad(QWidget* parent, int d, int p, int fontSize, const QColor& colour)
    : QWidget(parent), d(d), p(p), fontSize(fontSize), colour(colour) {
    // Half the pen's width falls outside the arc on each side, plus one spare pixel: 50 and 8 give
    // 60.
    const int side = d + p + 2;
    setFixedSize(side, side);
    area = QRect(0, 0, side, side);
    hide();
    animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(2.0);
    animation->setDuration(2000);
    animation->setLoopCount(-1);
    connect(animation, &QVariantAnimation::valueChanged, this, &WLoad::Animate);
}

void WLoad::Centre() {
    // A layout may make the widget larger than the spinner, so the repainted square has to follow
    // the centre.
    area.moveCenter(rect().center());
}

void WLoad::Show(double x) {
    progress = x;
    if (x >= 1) {
        Stop();
        return;
    }
    if (animation->state() == QAbstractAnimation::Stopped)
        animation->start();
    Centre();
    show();
    repaint(area);
}

void WLoad::Stop() {
    animation->stop();
    hide();
}

void WLoad::Animate(const QVariant& value) {
    phase = value.toDouble();
    Centre();
    repaint(area);
}

void WLoad::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, p, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const QRect arc((width() - d) / 2, (height() - d) / 2, d, d);
    // Over one loop the arc grows from 45 to 315 degrees and shrinks back, while the start angle
    // runs ahead and the animation's clock keeps the whole figure turning.
    const double o = phase;
    const int t = animation->currentTime();
    // drawArc() counts in sixteenths of a degree, and negative values run clockwise. Both branches
    // meet at phase 1, with a start of 225 and a span of 315 degrees.
    const int start = int(-(o > 1 ? 495 * o - 270 : 225 * o) * 16) - t / 2;
    const int span = int(-(o > 1 ? 585 - 270 * o : 45 + 270 * o) * 16);
    painter.drawArc(arc, start, span);
    if (progress > 0 && fontSize > 0) {
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(fontSize);
        painter.setFont(font);
        painter.setPen(QColor(QStringLiteral("#FFF")));
        // A progress of 0.256 reads 26%.
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("%1%").arg(qRound(progress * 100)));
    }
}
