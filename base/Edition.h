#pragma once

#include <QString>

// Where this edition's remote parties live, and how to reach them. The values are built in; an
// INI file named by the environment variable TARNEL_EDITION overrides any of them (tests and demos
// point the player at a local simulator this way).
struct Edition {
    // Group "edition".
    QString serviceHost;
    QString publisherId; // 24 hexadecimal digits
    QString webHost;
    QString supportHost;
    QString cdnDomain;

    // Group "network". Empty proxy: the system's proxy configuration (http_proxy, https_proxy,
    // no_proxy); "direct": no proxy at all; otherwise a proxy URL such as http://127.0.0.1:3128
    // or socks5://host:1080. caFile names a PEM file of certificates trusted in addition to the
    // system's; a relative path is taken from the INI file's folder.
    QString proxy;
    QString caFile;

    static const Edition& Current();
    // Built-in values overridden by the INI file at `path`; missing keys keep the built-in value.
    static Edition Load(const QString& path);
};
