#pragma once

// Walks what assistive technology sees of a window: the accessible tree (controls without a
// name) and the focus chain as Tab goes through it.

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace access {

// Every control on screen under `root` (push buttons, sliders, combo and check boxes, radio
// buttons, editable texts, list and tree items) whose accessible name is empty, one line each:
// its role, class and object name.
QStringList Unnamed(QWidget* root);
// How many controls on screen under `root` the walk looked at.
int Controls(QWidget* root);
// The accessible value text of a widget (a slider's, say).
QString ValueText(QWidget* widget);
// The accessible name of a widget.
QString Name(QWidget* widget);

// The visible, enabled widgets under `root` that Tab may stop at, in no particular order.
QList<QWidget*> TabStops(QWidget* root);
// Presses Tab on the focus widget of `window` until the focus comes back to where it started (or
// after `limit` presses); returns the widgets that had the focus, in order.
QList<QWidget*> TabCycle(QWidget* window, int limit);
// The stops under `root` that `cycle` did not reach exactly once, one line each.
QStringList NotOnce(QWidget* root, const QList<QWidget*>& cycle);

} // namespace access
