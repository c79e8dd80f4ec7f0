#pragma once

class QComboBox;
class QDialog;
class QWidget;
class WDialog;

// Lets the process tests drive the real start-up without a person: with TARNEL_TEST_DISMISS set,
// modal dialogs close themselves (as if their window was closed, never through a button) after
// printing their text, dialogs opened without blocking print their text and buttons and, when
// TARNEL_TEST_PRESS names one of those buttons, have it clicked, and the application quits once the
// main window is up, saying so and naming its settings page in the interface language. Unset, it
// does nothing.
namespace TestSwitch {

bool On();
void DismissModal(QDialog* dialog);
void Answer(WDialog* dialog);
void QuitWhenShown(QWidget* window);
// With TARNEL_TEST_LANGUAGE set, picks that language on the settings page as a person would.
void ChooseLanguage(QComboBox* languages);

} // namespace TestSwitch
