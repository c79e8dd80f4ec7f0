#pragma once

#include "widgets/WPane.h"

#include <functional>

class BButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QSlider;
class WDialog;

// The settings page of the side panel. Each control writes one setting and stores it at once; the
// download window also goes to the download queue straight away (through the function it is given:
// the queue lives in a folder beside this one). GUI thread only.
class SSettings : public WPane {
    Q_OBJECT
public:
    // `setWindow` sets the download queue's daily window (from, till; from −1 switches it off).
    explicit SSettings(std::function<void(int from, int till)> setWindow, QWidget* parent = nullptr);

    // What "Restart" after a language change does; by default the run ends through the window's
    // close sequence and a fresh instance of this program starts. Tests put their own.
    void SetRestart(std::function<void()> action) { restart = std::move(action); }
    // What "Reset DB" does; by default `Configs::Reset`. Tests put their own.
    void SetReset(std::function<void()> action) { resetAction = std::move(action); }

    int FromHour() const { return fromHour; }

    QComboBox* language;
    QCheckBox* cont;
    QCheckBox* pause;
    QComboBox* from;
    QComboBox* till;
    QLabel* warn;
    QLabel* bufferLabel;
    QSlider* buffer;
    QCheckBox* low;
    QCheckBox* gpu;
    QButtonGroup* quality;
    QComboBox* device;
    QComboBox* sample;
    QComboBox* rate;
    QCheckBox* mono;
    QCheckBox* amplify;
    QPushButton* reset;
    BButton* help;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

Q_SIGNALS:
    // A question is open (the language restart, the reset); the window passes it to the test hooks.
    void Asking(WDialog* dialog);

private:
    void ListDevices();
    QLabel* Section(const QString& text, bool first);
    QCheckBox* Check(const QString& text, bool on);
    void General();
    void Night();
    void Network();
    void Video();
    void InitAudio(QFormLayout* form);
    void Connect();
    void From(const QString& text);
    void Till(const QString& text);
    void Language(const QString& text);
    void AskReset();
    static QString BufferString(int value);
    void BufferText(int value);
    void FitBufferLabel();

    std::function<void(int, int)> window; // the download queue's
    QFormLayout* form;
    int fromHour = -1;
    bool devicesListed = false; // the sound server was asked for its outputs
    std::function<void()> restart;
    std::function<void()> resetAction;
};
