#pragma once

#include "platform/Mpris.h"
#include "platform/PowerAssertion.h"

#include <QObject>

class Mpris;

// What the desktop sees of the player: the media controls on the session bus, which take the
// window's own paths (`MediaControls`) and hear what plays (`MediaState`), and the screen kept
// awake while a video plays. GUI thread only; the window owns it.
class DesktopControls : public QObject {
    Q_OBJECT
public:
    // The application id the desktop knows the player by: its desktop entry's name.
    static constexpr char AppId[] = "org.tarnel.TarnelPlayer";

    DesktopControls(const MediaControls& controls, QObject* parent = nullptr);

    // What plays now, for the media controls.
    void Publish(const MediaState& state);
    // The learner moved to `seconds`.
    void Seeked(qint64 seconds);
    // Keeps the display awake while `on` (a video plays), lets it sleep otherwise.
    void KeepAwake(bool on);

    Mpris* MediaKeys() const { return mpris; }
    const PowerAssertion& Power() const { return power; }

private:
    Mpris* mpris; // a child
    PowerAssertion power;
};
