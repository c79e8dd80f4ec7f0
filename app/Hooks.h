#pragma once

class QComboBox;
class QDialog;
class WDialog;
class Win;

// The moments a harness outside the shipped program may act on as a person would: a modal dialog
// about to run, a dialog opened without blocking, the settings page's language box, the main window
// built, the application object made. The program calls the static functions; they pass each moment
// on to the hooks installed, and do nothing when none are, as in the installed program, whose own
// main installs none. Install before `Main::Run`; GUI thread only.
class Hooks {
public:
    virtual ~Hooks() = default;

    // `hooks` stays owned by the caller and must outlive the run; null uninstalls.
    static void Install(Hooks* hooks);

    static void ApplicationUp();                   // the application object exists
    static void ModalOpening(QDialog* dialog);     // before its exec()
    static void DialogOpened(WDialog* dialog);     // shown without blocking, its buttons added
    static void LanguageBox(QComboBox* languages); // the settings page's, once it is filled
    static void WindowUp(Win* window);             // built and shown, before the event loop

private:
    virtual void OnApplicationUp() = 0;
    virtual void OnModalOpening(QDialog* dialog) = 0;
    virtual void OnDialogOpened(WDialog* dialog) = 0;
    virtual void OnLanguageBox(QComboBox* languages) = 0;
    virtual void OnWindowUp(Win* window) = 0;

    static Hooks* installed;
};
