#pragma once

#include <QString>

// Where this edition's remote parties live. The values are built in; an INI file named by the
// environment variable TARNEL_EDITION overrides any of them (tests and demos point the player at
// a local simulator this way).
struct Edition {
    QString serviceHost;
    QString publisherId; // 24 hexadecimal digits
    QString webHost;
    QString supportHost;
    QString cdnDomain;

    static const Edition& Current();
    // Built-in values overridden by the INI file at `path` (group "edition"); missing keys keep
    // the built-in value.
    static Edition Load(const QString& path);
};
