/*
 * Passes the program's hook calls on to the test helpers. At window start the order counts: Player
 * may raise the pending count before QuitWhenShown arms its timer, and the driver starts last.
 */
#include "hooks/TestHooks.h"

#include "app/Win.h"
#include "hooks/FirstPaint.h"
#include "hooks/TestDrive.h"
#include "hooks/TestSwitch.h"

void TestHooks::OnApplicationUp() {
    FirstPaint::Watch();
    TestSwitch::WatchClose();
}

void TestHooks::OnModalOpening(QDialog* dialog) {
    TestSwitch::DismissModal(dialog);
}

void TestHooks::OnDialogOpened(WDialog* dialog) {
    TestSwitch::Answer(dialog);
}

void TestHooks::OnLanguageBox(QComboBox* languages) {
    TestSwitch::ChooseLanguage(languages);
}

void TestHooks::OnWindowUp(Win* window) {
    TestSwitch::Player(window);
    TestSwitch::QuitWhenShown(window);
    TestDrive::Start(window);
}
