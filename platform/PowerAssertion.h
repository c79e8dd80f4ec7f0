#pragma once

#include <QString>

#include <cstdint>

// Keeps the display awake while a video plays. At most one assertion is held: Create makes one
// only when none is held, Release drops it only when one is held. On Linux the assertion is an
// inhibit cookie of the session's org.freedesktop.ScreenSaver service; without that service the
// calls do nothing but the held state is still tracked, so callers behave the same everywhere.
// GUI thread only.
class PowerAssertion {
public:
    PowerAssertion() = default;
    ~PowerAssertion();
    PowerAssertion(const PowerAssertion&) = delete;
    PowerAssertion& operator=(const PowerAssertion&) = delete;

    // `type` and `level` follow the desktop's power-assertion vocabulary; the Linux service only
    // knows "keep the screen on", so both are recorded for callers and tests but not sent.
    void Create(const QString& type, int level, const QString& name);
    void Release();

    bool Held() const { return held; }
    // True when the held assertion is backed by a real inhibit on the session bus.
    bool Inhibiting() const { return cookie != 0; }
    QString Type() const { return type; }
    int Level() const { return level; }

private:
    bool held = false;
    uint32_t cookie = 0;
    QString type;
    int level = 0;
};
