/*
 * Turns Create and Release into blocking Inhibit and UnInhibit calls on the session bus, each
 * waiting at most two seconds. The cookie ties the pair together: Inhibit returns it, UnInhibit
 * sends it back, and zero means there is nothing to undo.
 */
#include "platform/PowerAssertion.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace {

const char kService[] = "org.freedesktop.ScreenSaver";
const char kPath[] = "/org/freedesktop/ScreenSaver";

bool ServicePresent() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kService).value();
}

} // namespace

PowerAssertion::~PowerAssertion() {
    Release();
}

void PowerAssertion::Create(const QString& assertionType, int assertionLevel, const QString& name) {
    if (held)
        return;
    // Set before the service is looked for, so a missing service or a failed call still counts as
    // held, and another Create does nothing until Release.
    held = true;
    type = assertionType;
    level = assertionLevel;
    if (!ServicePresent())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Inhibit"));
    call << QCoreApplication::applicationName() << name;
    const QDBusReply<uint> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.isValid())
        cookie = reply.value();
}

void PowerAssertion::Release() {
    if (!held)
        return;
    held = false;
    if (cookie == 0)
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("UnInhibit"));
    call << cookie;
    QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    cookie = 0;
}
