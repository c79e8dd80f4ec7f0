#include "widgets/WSlider.h"

#include "widgets/AccessibleSlider.h"
#include "widgets/RichText.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>
#include <QToolTip>

#include <algorithm>

const QColor WSlider::track(QStringLiteral("#555"));
const QColor WSlider::loaded(QStringLiteral("#CCC"));
const QColor WSlider::played(QStringLiteral("#440099"));

SClickable::SClickable(QObject* parent) {
    setParent(parent);
}

int SClickable::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const {
    if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
        return Qt::LeftButton;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

WSlider::WSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    // The window's keys move these sliders (the arrows seek and set the volume, the brackets the
    // rate), whatever has the focus; a focused slider would take the arrows from them.
    setFocusPolicy(Qt::NoFocus);
    setStyle(new SClickable(this));
    AccessibleSlider::Install();
}

namespace {

// Fills the pixel columns first..last (inclusive) of the bar; an empty range draws nothing.
void Span(QPainter& painter, int first, int last, int y, const QColor& colour) {
    if (last >= first)
        painter.fillRect(first, y, last - first + 1, 2, colour);
}

} // namespace

void WSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const double max = maximum() > 0 ? maximum() : 1;
    const int b = qRound(buffered * w);
    const int p = qRound(value() * w / max);
    const int y = h / 2 - 1;
    int x = 0;
    if (chapters) {
        for (const Chapter& chapter : *chapters) {
            const int c = qRound(chapter.start * w / max);
            Span(painter, x, c - 2, y, track);
            Span(painter, x, std::min(b, c - 1) - 1, y, loaded);
            Span(painter, x, std::min(p, c - 1) - 1, y, played);
            x = c + 1;
        }
    }
    Span(painter, x, w - 1, y, track);
    Span(painter, x, std::min(b, w) - 1, y, loaded);
    Span(painter, x, std::min(p, w) - 1, y, played);

    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderHandle;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
    // The style draws no focus for a bare bar; a frame shows where Tab left the focus.
    if (hasFocus()) {
        painter.setPen(QColor(QStringLiteral("#FFF")));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void WSlider::focusInEvent(QFocusEvent* e) {
    QSlider::focusInEvent(e);
    update();
}

void WSlider::focusOutEvent(QFocusEvent* e) {
    QSlider::focusOutEvent(e);
    update();
}

void WSlider::mousePressEvent(QMouseEvent* e) {
    // Nothing can be played beyond the downloaded part, so a click there is swallowed.
    if (qRound(e->localPos().x()) < width() * buffered)
        QSlider::mousePressEvent(e);
}

void WSlider::mouseMoveEvent(QMouseEvent* e) {
    const double limit = width() * buffered;
    if (e->localPos().x() > limit) {
        QMouseEvent clamped(e->type(), QPointF(limit, 0), e->windowPos(), e->screenPos(), e->button(),
                            e->buttons(), e->modifiers());
        QSlider::mouseMoveEvent(&clamped);
        return;
    }
    QSlider::mouseMoveEvent(e);
}

bool WSlider::event(QEvent* e) {
    if (e->type() != QEvent::ToolTip || !chapters || chapters->isEmpty() || maximum() <= 0)
        return QSlider::event(e);
    auto* help = static_cast<QHelpEvent*>(e);
    // The blank tip first: a tip that only changes its text would stay where it first appeared.
    QToolTip::showText(help->globalPos(), QStringLiteral(" "));
    const int w = width();
    const int max = maximum();
    const QString* title = nullptr;
    for (const Chapter& chapter : *chapters) {
        if (help->x() < chapter.start * (w - 2) / max)
            break;
        title = &chapter.title;
    }
    if (title)
        QToolTip::showText(help->globalPos(), RichText::PlainTip(*title));
    return true;
}
