#pragma once

#include <QStringList>

// The realm of Qt's audio devices whose names the audio device setting holds where no sound server
// answers; the player looks its device up there too.
inline constexpr char OutputRealm[] = "default";

// The names the audio device setting may hold, in the order the system reports them: the sound
// server's sinks where one answers, else the output devices of Qt's default realm. GUI thread.
QStringList OutputDevices();
