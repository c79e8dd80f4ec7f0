#pragma once

// What a test does to the window's dialogs and popup menus, as a user would.

#include <QString>
#include <QStringList>

#include <functional>

class QMenu;
class WDialog;

// The text a dialog shows, as the reader sees it, and its buttons' labels.
QString DialogText(const WDialog* dialog);
QStringList DialogButtons(const WDialog* dialog);
// Clicks the button labelled `button`; the test fails when there is none.
void Press(WDialog* dialog, const QString& button);

// Runs `open`, which is expected to run a popup menu; while the menu is up, records its entries'
// texts, lets `act` work on it, then closes it. Returns the texts, or {"<no menu>"}.
QStringList WithPopup(const std::function<void()>& open, const std::function<void(QMenu*)>& act = {});
// Triggers the entry `text` of the menu that `open` runs; returns the menu's texts.
QStringList Choose(const std::function<void()>& open, const QString& text);
