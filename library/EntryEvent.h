#pragma once

#include <QPoint>

#include <functional>

class QEvent;
class QWidget;

// The shared input rule of list entries (courses, media): a left release, Space or Enter acts, a
// right release, a tap-and-hold or the menu key opens the entry's menu at the global point;
// nothing while the entry is disabled.
// Returns what the entry's event handler returns; other events are not passed on.
bool EntryEvent(QWidget* entry, QEvent* e, const std::function<void()>& act,
                const std::function<void(const QPoint&)>& menu);
