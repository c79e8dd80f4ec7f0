#pragma once

#include "app/Hooks.h"

// The hooks the process tests, the campaigns and the benchmarks start the program with: each moment
// goes to the switch for dialogs (TestSwitch), the driver (TestDrive) or the first-paint report
// (FirstPaint), which read their environment variables and do nothing without them.
class TestHooks : public Hooks {
private:
    void OnApplicationUp() override;
    void OnModalOpening(QDialog* dialog) override;
    void OnDialogOpened(WDialog* dialog) override;
    void OnLanguageBox(QComboBox* languages) override;
    void OnWindowUp(Win* window) override;
};
