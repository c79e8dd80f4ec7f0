#pragma once

#include <QObject>

class QWidget;

// Sliders, spin boxes and combo boxes on a page that scrolls take the mouse wheel only while they
// have the keyboard focus. A wheel that scrolls the page passes over them on its way, and each one
// under the pointer would otherwise change, and store, whatever it sets. Without the focus the
// wheel goes on to the page, which scrolls; nor does the wheel give them the focus (Qt's combo
// boxes take it so by default). GUI thread only.
class WheelGuard : public QObject {
    Q_OBJECT
public:
    // Guards every such control inside `page` (its scroll bars aside). Controls made later are
    // guarded by another call; a control guarded twice is guarded once.
    static void Guard(QWidget* page);
    // Whether `widget` is a control the wheel must not reach unfocused.
    static bool Guarded(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
