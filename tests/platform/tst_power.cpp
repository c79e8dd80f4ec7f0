/*
 * Checks that PowerAssertion asks the desktop's screen-saver service to stay awake while held, and
 * lets go exactly once. The tests talk to a dbus-daemon started for them, and their order counts:
 * the first needs a bus with no such service, the second registers one that stays until cleanup.
 * ScreenSaver notes calls on its own thread, and the test reads them through Calls() and Active(),
 * which take the same lock.
 */
#include "platform/PowerAssertion.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <set>

// A screen-saver service on a private session bus, answering from its own thread as a desktop
// would. It records every call so the test sees exactly what the player asked for.
class ScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    std::mutex lock;
    std::set<uint> active; // guarded by lock
    QStringList calls;     // guarded by lock
    // Raised before use, so the first cookie handed out is 42.
    uint next = 41;        // service thread only

public Q_SLOTS:
    uint Inhibit(const QString& app, const QString& reason) {
        std::lock_guard<std::mutex> g(lock);
        calls << QString("Inhibit %1 %2").arg(app, reason);
        active.insert(++next);
        return next;
    }
    // The call is noted even when the cookie is unknown; active then stays as it was, so a stray
    // release shows in calls alone.
    void UnInhibit(uint cookie) {
        std::lock_guard<std::mutex> g(lock);
        calls << QString("UnInhibit %1").arg(cookie);
        active.erase(cookie);
    }
};

class TestPower : public QObject {
    Q_OBJECT
    QProcess daemon;
    QThread serviceThread;
    ScreenSaver* service = nullptr;

    // Returns a copy taken under the lock, so the caller can compare it while the service goes on.
    QStringList Calls() {
        std::lock_guard<std::mutex> g(service->lock);
        return service->calls;
    }
    size_t Active() {
        std::lock_guard<std::mutex> g(service->lock);
        return service->active.size();
    }

private Q_SLOTS:
    void initTestCase() {
        // With --nofork the daemon stays this very child process, so that kill() in the cleanup
        // ends it. It prints its address as one line on standard output.
        daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        QVERIFY2(daemon.waitForReadyRead(10000), "dbus-daemon did not start");
        const QByteArray address = daemon.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        // Has to come before the first sessionBus(), which reads the address once and keeps its
        // connection.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        // This is the name expected in the recorded Inhibit call.
        QCoreApplication::setApplicationName("TarnelPlayer");
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }
    // The order matters: first the connection goes, so that no new call arrives, then the thread
    // ends, and only then is the object that lived in it deleted. The service is null when the
    // second test never got to create it.
    void cleanupTestCase() {
        if (service) {
            QDBusConnection::disconnectFromBus("svc");
            serviceThread.quit();
            serviceThread.wait();
            delete service;
        }
        daemon.kill();
        daemon.waitForFinished();
    }

    // With nobody to ask, the assertion counts as held and keeps its level, but it is not
    // inhibiting.
    void withoutServiceOnlyTracksState() {
        PowerAssertion a;
        a.Create("NoDisplaySleepAssertion", 255, "Palying Video");
        QVERIFY(a.Held());
        QVERIFY(!a.Inhibiting());
        QCOMPARE(a.Level(), 255);
        a.Release();
        QVERIFY(!a.Held());
    }

    void withServiceHoldsExactlyOne() {
        // Answering from another thread, the service can reply even while the test's own thread is
        // blocked in a call.
        service = new ScreenSaver;
        service->moveToThread(&serviceThread);
        serviceThread.start();
        QDBusConnection svc = QDBusConnection::connectToBus(qgetenv("DBUS_SESSION_BUS_ADDRESS"), "svc");
        QVERIFY(svc.registerObject("/org/freedesktop/ScreenSaver", service, QDBusConnection::ExportAllSlots));
        QVERIFY(svc.registerService("org.freedesktop.ScreenSaver"));
        // Asked on the session bus connection, not on svc, which made the registration.
        QTRY_VERIFY(
            QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.ScreenSaver"));

        PowerAssertion a;
        a.Create("NoDisplaySleepAssertion", 255, "Palying Video");
        a.Create("NoDisplaySleepAssertion", 255, "Palying Video"); // already held: no second inhibit
        QVERIFY(a.Held());
        QVERIFY(a.Inhibiting());
        QCOMPARE(Calls(), QStringList{"Inhibit TarnelPlayer Palying Video"});
        QCOMPARE(Active(), size_t(1));
        a.Release();
        a.Release(); // none held: nothing to release
        QCOMPARE(Calls().size(), 2);
        QVERIFY(Calls().at(1).startsWith("UnInhibit "));
        QCOMPARE(Active(), size_t(0));

        for (int i = 0; i < 7; ++i) { // play and pause, any number of times
            a.Create("NoDisplaySleepAssertion", 255, "Palying Video");
            a.Release();
        }
        QCOMPARE(Active(), size_t(0));
        // Two assertions are held at once from here. The inner one ends with its scope, and the
        // one cookie left must be that of a.
        a.Create("NoDisplaySleepAssertion", 255, "Palying Video");
        {
            PowerAssertion gone;
            gone.Create("NoDisplaySleepAssertion", 255, "x");
        }
        QCOMPARE(Active(), size_t(1)); // the destroyed one let go of its own
        a.Release();
        QCOMPARE(Active(), size_t(0));
    }
};

QTEST_GUILESS_MAIN(TestPower)
#include "tst_power.moc"
