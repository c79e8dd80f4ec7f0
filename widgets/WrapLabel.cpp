#include "widgets/WrapLabel.h"

#include <QEvent>

WrapLabel::WrapLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    Forget();
}

void WrapLabel::setText(const QString& text) {
    Forget();
    QLabel::setText(text);
}

QSize WrapLabel::sizeHint() const {
    return minimumSizeHint();
}

QSize WrapLabel::minimumSizeHint() const {
    // Whatever holds the label gives it its width, and its height follows from heightForWidth.
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

int WrapLabel::heightForWidth(int width) const {
    for (int i = 0; i < kKept; ++i)
        if (widths[i] == width)
            return heights[i];
    const int height = QLabel::heightForWidth(width);
    widths[next] = width;
    heights[next] = height;
    next = (next + 1) % kKept;
    return height;
}

void WrapLabel::changeEvent(QEvent* e) {
    switch (e->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    case QEvent::LayoutDirectionChange:
        Forget();
        break;
    default:
        break;
    }
    QLabel::changeEvent(e);
}

void WrapLabel::Forget() const {
    for (int i = 0; i < kKept; ++i)
        widths[i] = -1;
    next = 0;
}
