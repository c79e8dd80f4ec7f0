/*
 * Runs a `dbus-daemon` process and talks to it over a named connection. `Start` must come first,
 * because it sets the address that `Connection` reads. `Get` and `Set` are both built on `Call`,
 * as calls to the standard properties interface.
 */
#include "support/BusClient.h"

#include "support/Timing.h"

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusVariant>

namespace {

const char kConnection[] = "test-client";

QDBusConnection Connection() {
    // Qt hands back the existing connection when the name is already in use, so the address
    // matters only on the first call.
    return QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), kConnection);
}

} // namespace

BusClient::~BusClient() {
    QDBusConnection::disconnectFromBus(kConnection);
    daemon.kill();
    daemon.waitForFinished();
}

QString BusClient::Start() {
    daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
    if (!daemon.waitForReadyRead(timing::Scaled(10000)))
        return QStringLiteral("dbus-daemon did not start");
    const QByteArray address = daemon.readLine().trimmed();
    if (address.isEmpty())
        return QStringLiteral("dbus-daemon gave no address");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    return QString();
}

QDBusMessage BusClient::Call(const QString& service, const QString& path, const QString& interface,
                             const QString& method, const QVariantList& args) const {
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setArguments(args);
    // Sent asynchronously because a blocking call would stop a service living in this same thread
    // from answering.
    QDBusPendingCall pending = Connection().asyncCall(m);
    if (!timing::Until([&] { return pending.isFinished(); }, 5000))
        return QDBusMessage();
    return pending.reply();
}

QVariant BusClient::Get(const QString& service, const QString& path, const QString& interface,
                        const QString& name) const {
    const QDBusMessage r = Call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                QStringLiteral("Get"), {interface, name});
    // The value arrives wrapped in a D-Bus variant and is unwrapped here; a timed-out call has no
    // arguments and gives an invalid QVariant.
    return r.arguments().isEmpty() ? QVariant() : r.arguments().first().value<QDBusVariant>().variant();
}

void BusClient::Set(const QString& service, const QString& path, const QString& interface,
                    const QString& name, const QVariant& value) const {
    Call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
         {interface, name, QVariant::fromValue(QDBusVariant(value))});
}
