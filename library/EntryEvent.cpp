/*
 * Maps the raw events of a list entry to one of two callbacks, act or menu, and returns whether
 * the event was consumed. It keeps no state of its own. Gesture events reach a widget only after
 * it has grabbed the tap-and-hold gesture.
 */
#include "library/EntryEvent.h"

#include <QGestureEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTapAndHoldGesture>
#include <QWidget>

bool EntryEvent(QWidget* entry, QEvent* e, const std::function<void()>& act,
                const std::function<void(const QPoint&)>& menu) {
    if (!entry->isEnabled())
        return false;
    switch (e->type()) {
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(e);
        if (mouse->button() == Qt::LeftButton) {
            act();
            return true;
        }
        if (mouse->button() == Qt::RightButton) {
            menu(entry->mapToGlobal(mouse->localPos().toPoint()));
            return true;
        }
        return false;
    }
    case QEvent::Gesture: {
        QGesture* gesture = static_cast<QGestureEvent*>(e)->gesture(Qt::TapAndHoldGesture);
        // A gesture reports several states; opening the menu on the first alone keeps one hold
        // from opening it repeatedly. The later ones are still consumed.
        if (gesture && gesture->state() == Qt::GestureStarted)
            menu(static_cast<QTapAndHoldGesture*>(gesture)->position().toPoint());
        return true;
    }
    case QEvent::KeyPress:
        switch (static_cast<QKeyEvent*>(e)->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            act();
            return true;
        case Qt::Key_Menu:
            // A key press has no position, so the menu opens at the entry's centre.
            menu(entry->mapToGlobal(entry->rect().center()));
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}
