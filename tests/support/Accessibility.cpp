/*
 * Inspects a window in two ways: through its accessible interfaces and through keyboard focus.
 * `Walk` does the tree search for both `Unnamed` and `Controls`, so the two judge the same set of
 * items and differ only in what they collect. For focus, `TabStops` computes which widgets ought
 * to be reached, `TabCycle` presses real Tab keys to see which are, and `NotOnce` compares the two
 * lists. Nothing is kept between calls, but `TabCycle` moves the application's focus.
 */
#include "support/Accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QSet>
#include <QWidget>
#include <QtTest>

#include <algorithm>

namespace access {

namespace {

bool IsControl(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
        return true;
    default:
        return false;
    }
}

QString Line(QAccessibleInterface* item) {
    QObject* object = item->object();
    return QStringLiteral("role %1, %2 '%3'")
        .arg(int(item->role()))
        .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("(item)"))
        .arg(object ? object->objectName() : QString());
}

// Visits every accessible object on screen under `root`, controls or not.
template <typename Visit> void Walk(QWidget* root, Visit visit) {
    QList<QAccessibleInterface*> stack{QAccessible::queryAccessibleInterface(root)};
    QSet<QAccessibleInterface*> seen;
    while (!stack.isEmpty()) {
        QAccessibleInterface* item = stack.takeLast();
        // Skipping an invisible item also skips its whole subtree, since its children are never
        // pushed. The `seen` check keeps an item offered by two parents from being visited twice.
        if (!item || !item->isValid() || seen.contains(item) || item->state().invisible)
            continue;
        seen.insert(item);
        visit(item);
        // Pushed last to first because `takeLast` pops from the end: children 0, 1, 2 go on as 2,
        // 1, 0 and are visited as 0, 1, 2.
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.append(item->child(i));
    }
}

bool TakesTab(QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && w->isVisible() &&
           !w->isWindow();
}

} // namespace

QStringList Unnamed(QWidget* root) {
    QStringList out;
    Walk(root, [&out](QAccessibleInterface* item) {
        if (IsControl(item->role()) && item->text(QAccessible::Name).trimmed().isEmpty())
            out << Line(item);
    });
    return out;
}

int Controls(QWidget* root) {
    int count = 0;
    Walk(root, [&count](QAccessibleInterface* item) { count += IsControl(item->role()); });
    return count;
}

QString ValueText(QWidget* widget) {
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(widget);
    return item ? item->text(QAccessible::Value) : QString();
}

QString Name(QWidget* widget) {
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(widget);
    return item ? item->text(QAccessible::Name) : QString();
}

QList<QWidget*> TabStops(QWidget* root) {
    QList<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (TakesTab(w) && !w->focusProxy())
            out << w;
    return out;
}

QList<QWidget*> TabCycle(QWidget* window, int limit) {
    QList<QWidget*> cycle;
    QWidget* first = nullptr;
    for (int i = 0; i < limit; ++i) {
        QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClick(from, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        // A press that leaves the focus nowhere or on the window still counts towards `limit`, but
        // is not recorded.
        if (!now || now == window)
            continue;
        // The round ends at the widget the first Tab reached, not at the one focused beforehand.
        // If the focus gets stuck in a loop without that widget, the repeats are listed until
        // `limit`.
        if (now == first)
            break;
        if (!first)
            first = now;
        cycle << now;
    }
    return cycle;
}

QStringList NotOnce(QWidget* root, const QList<QWidget*>& cycle) {
    QStringList out;
    const QList<QWidget*> stops = TabStops(root);
    for (QWidget* stop : stops) {
        // A control that hands its focus on (the rate control to its slider, shown only then) is
        // reached through it.
        const int hits = int(std::count_if(cycle.begin(), cycle.end(), [&](QWidget* w) {
            // A focused descendant counts for this stop only if it is no stop itself; otherwise a
            // container would be credited with its children's hits.
            return w == stop || (stop->isAncestorOf(w) && !stops.contains(w));
        }));
        if (hits != 1)
            out << QStringLiteral("%1 '%2' ('%3'): %4 times")
                       .arg(QString::fromLatin1(stop->metaObject()->className()), stop->objectName(),
                            Name(stop))
                       .arg(hits);
    }
    return out;
}

} // namespace access
