/*
 * Passes playback state and seeks on to the media controls, and holds a power assertion while the
 * display must stay awake.
 */
#include "app/DesktopControls.h"

#include <QString>

namespace {

// The assertion level that holds it (the desktop's "on").
constexpr int AssertionOn = 255;

} // namespace

// The Mpris object gets this one as parent, so Qt deletes it along with it.
DesktopControls::DesktopControls(const MediaControls& controls, QObject* parent)
    : QObject(parent), mpris(new Mpris(controls, QString::fromLatin1(AppId), this)) {}

void DesktopControls::Publish(const MediaState& state) {
    mpris->Update(state);
}

void DesktopControls::Seeked(qint64 seconds) {
    mpris->Seeked(seconds);
}

void DesktopControls::KeepAwake(bool on) {
    if (on)
        power.Create(QStringLiteral("NoDisplaySleepAssertion"), AssertionOn, QStringLiteral("Palying Video"));
    else
        power.Release();
}
