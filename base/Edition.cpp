/*
 * Builds the record of hosts and network settings. Load starts from the built-in values and lets
 * the INI file's two groups replace them key by key. Current does this once per process, with the
 * file named in the environment, and hands out that same object from then on.
 */
#include "base/Edition.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

Edition Edition::Load(const QString& path) {
    Edition e{QStringLiteral("service.tarnelplayer.example"),
              QStringLiteral("5f0c0ffee0ddba11ca7f00d5"),
              QStringLiteral("www.tarnelplayer.example"),
              QStringLiteral("support.tarnelplayer.example"),
              QStringLiteral("cdn.tarnelplayer.example"),
              QString(),
              QString()};
    if (path.isEmpty())
        return e;
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("edition"));
    e.serviceHost = ini.value(QStringLiteral("service_host"), e.serviceHost).toString();
    e.publisherId = ini.value(QStringLiteral("publisher_id"), e.publisherId).toString();
    e.webHost = ini.value(QStringLiteral("web_host"), e.webHost).toString();
    e.supportHost = ini.value(QStringLiteral("support_host"), e.supportHost).toString();
    e.cdnDomain = ini.value(QStringLiteral("cdn_domain"), e.cdnDomain).toString();
    ini.endGroup();
    ini.beginGroup(QStringLiteral("network"));
    e.proxy = ini.value(QStringLiteral("proxy"), e.proxy).toString().trimmed();
    // With the INI at /demo/edition.ini, a value of ca.pem becomes /demo/ca.pem once both groups
    // are read.
    e.caFile = ini.value(QStringLiteral("ca_file"), e.caFile).toString().trimmed();
    ini.endGroup();
    // A demo folder holds the INI beside its certificate; let it name the file relative to itself.
    if (!e.caFile.isEmpty() && QFileInfo(e.caFile).isRelative())
        e.caFile = QDir::cleanPath(QFileInfo(path).absoluteDir().filePath(e.caFile));
    return e;
}

const Edition& Edition::Current() {
    // Loaded on the first call only, even when several threads call at once; a later change to the
    // variable has no effect.
    static const Edition current = Load(QString::fromLocal8Bit(qgetenv("TARNEL_EDITION")));
    return current;
}
