#pragma once

class QDialog;
class QWidget;

// Lets the process tests drive the real start-up without a person: with TARNEL_TEST_DISMISS set,
// modal dialogs close themselves (as if their window was closed, never through a button) after
// printing their text, and the application quits once the main window is up. Unset, it does
// nothing.
namespace TestSwitch {

bool On();
void DismissModal(QDialog* dialog);
void QuitWhenShown(QWidget* window);

} // namespace TestSwitch
