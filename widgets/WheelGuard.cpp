#include "widgets/WheelGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

bool WheelGuard::Guarded(const QWidget* widget) {
    if (qobject_cast<const QScrollBar*>(widget))
        return false; // the page's own, or a list's: scrolling is what they are for
    return qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget);
}

void WheelGuard::Guard(QWidget* page) {
    auto* guard = page->findChild<WheelGuard*>(QString(), Qt::FindDirectChildrenOnly);
    if (!guard)
        guard = new WheelGuard(page);
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        if (!Guarded(widget))
            continue;
        // Tab and a click still give the focus; the wheel no longer does.
        if (widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        widget->installEventFilter(guard); // once, however often it is installed
    }
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel || static_cast<QWidget*>(watched)->hasFocus())
        return QObject::eventFilter(watched, event);
    // Declined here, the application hands the wheel on to the control's parents, up to the
    // page's scroll area.
    event->ignore();
    return true;
}
