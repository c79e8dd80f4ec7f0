#pragma once

#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QVariant>
#include <QVariantList>

// A private session bus for a test, and a second connection to it that asks as a desktop would:
// through the daemon, with the answers coming from this thread's event loop meanwhile.
class BusClient {
public:
    BusClient() = default;
    BusClient(const BusClient&) = delete;
    BusClient& operator=(const BusClient&) = delete;
    ~BusClient();

    // Starts the daemon and points DBUS_SESSION_BUS_ADDRESS at it; empty on success. Call it before
    // anything in the process asks for the session bus.
    QString Start();

    QDBusMessage Call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& args = {}) const;
    QVariant Get(const QString& service, const QString& path, const QString& interface,
                 const QString& name) const;
    void Set(const QString& service, const QString& path, const QString& interface, const QString& name,
             const QVariant& value) const;

private:
    QProcess daemon;
};
