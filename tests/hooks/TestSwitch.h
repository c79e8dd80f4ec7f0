#pragma once

class QComboBox;
class QDialog;
class QWidget;
class WDialog;
class Win;

// Lets the process tests drive the real start-up without a person: with TARNEL_TEST_DISMISS set,
// modal dialogs close themselves (as if their window was closed, never through a button) after
// printing their text, dialogs opened without blocking print their text and buttons and, when
// TARNEL_TEST_PRESS names one of those buttons, have it clicked, and the application quits once the
// main window is up, saying so and naming its settings page in the interface language. Unset, it
// does nothing. With TARNEL_TEST_HOLD_UNTIL naming a file, modal dialogs stay open until that file
// exists, so a test can act while the program is at one (the first run's language chooser, before
// the window exists). With TARNEL_TEST_WATCH_CLOSE set, the program says when its event loop ends
// how many other processes of this program run on its library (the same TARNEL_DATA_DIR). Once the
// window is up, the switch says the rate step and volume it came with ("player: rate R volume V");
// TARNEL_TEST_RATE and TARNEL_TEST_VOLUME then move the sliders to those values as a person would,
// and TARNEL_TEST_OPEN opens the library's first course and says how that went ("course: opened",
// "course: offline N" or "course: failed N"), the quit waiting for it.
namespace TestSwitch {

bool On();
void DismissModal(QDialog* dialog);
void Answer(WDialog* dialog);
void QuitWhenShown(QWidget* window);
void Player(Win* window);
void WatchClose();
// With TARNEL_TEST_LANGUAGE set, picks that language on the settings page as a person would.
void ChooseLanguage(QComboBox* languages);

} // namespace TestSwitch
