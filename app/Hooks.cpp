/*
 * Forwards each static call to the matching virtual method of the one installed object.
 */
#include "app/Hooks.h"

// Null from program start, so calls made before Install do nothing.
Hooks* Hooks::installed = nullptr;

// Replaces the earlier hooks; they are neither chained nor deleted.
void Hooks::Install(Hooks* hooks) {
    installed = hooks;
}

void Hooks::ApplicationUp() {
    if (installed)
        installed->OnApplicationUp();
}

void Hooks::ModalOpening(QDialog* dialog) {
    if (installed)
        installed->OnModalOpening(dialog);
}

void Hooks::DialogOpened(WDialog* dialog) {
    if (installed)
        installed->OnDialogOpened(dialog);
}

void Hooks::LanguageBox(QComboBox* languages) {
    if (installed)
        installed->OnLanguageBox(languages);
}

void Hooks::WindowUp(Win* window) {
    if (installed)
        installed->OnWindowUp(window);
}
