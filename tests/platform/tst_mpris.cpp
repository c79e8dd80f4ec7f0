// The player on a private session bus as a desktop's media controls see it: a second connection of
// this process asks through the bus daemon, exactly as a panel or the media-key handler would.
#include "platform/Mpris.h"
#include "support/BusClient.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QtTest>

namespace {

const QString kPlayer = "org.mpris.MediaPlayer2.Player";
const QString kRoot = "org.mpris.MediaPlayer2";

} // namespace

// Each test gets a fresh Mpris from init(), whose callbacks write a line into calls. Methods and
// properties are asked for through the bus client, while signals come in on the Client()
// connection and land in announced and seeked. So a test drives one side with Update() or a bus
// call and reads the outcome on the other.
class TestMpris : public QObject {
    Q_OBJECT
    BusClient bus;
    // One entry for each callback run, in order, with its argument as text: a seek to 22 seconds
    // is "seek 22".
    QStringList calls;
    std::unique_ptr<Mpris> mpris;
    // One map for each PropertiesChanged signal of the player interface, holding just the
    // properties that signal carried.
    QList<QVariantMap> announced;
    // Positions as they came over the bus, in microseconds.
    QList<qlonglong> seeked;

    // Qt keeps connections by name, so a second call with "signals" returns the connection already
    // open instead of a new one. The address is read from the environment, hence the bus has to be
    // started first.
    QDBusConnection Client() {
        return QDBusConnection::connectToBus(qgetenv("DBUS_SESSION_BUS_ADDRESS"), "signals");
    }

    QDBusMessage Call(const QString& interface, const QString& method, const QVariantList& args = {}) {
        return bus.Call(Mpris::Service, Mpris::Path, interface, method, args);
    }
    QVariant Get(const QString& interface, const QString& name) {
        return bus.Get(Mpris::Service, Mpris::Path, interface, name);
    }
    void Set(const QString& name, const QVariant& value) {
        bus.Set(Mpris::Service, Mpris::Path, kPlayer, name, value);
    }

    // Times are in seconds here and in microseconds on the bus. Position 12 and duration 40 are
    // what the seek rows of commands_data count from, and the maximum rate of 4 bounds the rate
    // test.
    static MediaState Playing() {
        MediaState s;
        s.status = MediaState::Playing;
        s.id = "0123456789abcdef01234567";
        s.title = "Boiling and simmering";
        s.course = "Kitchen Chemistry";
        s.duration = 40;
        s.position = 12;
        s.artUrl = "file:///tmp/cover.jpg";
        s.rate = 1.5;
        s.maximumRate = 4;
        s.volume = 0.25;
        return s;
    }

public Q_SLOTS:
    // Public, because QtTest would run a private slot as a test. The signal belongs to the common
    // Properties interface and names the changed interface in its first argument, so changes of
    // the root interface are dropped here.
    void PropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
        if (interface == kPlayer)
            announced << changed;
    }
    void Seeked(qlonglong position) { seeked << position; }

private Q_SLOTS:
    // The subscriptions are made once, before any Mpris exists. They name the service and path
    // rather than an object, so they also serve the instances that init() puts in place later.
    void initTestCase() {
        const QString started = bus.Start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QVERIFY(Client().connect(Mpris::Service, Mpris::Path, "org.freedesktop.DBus.Properties",
                                 "PropertiesChanged", this,
                                 SLOT(PropertiesChanged(QString, QVariantMap, QStringList))));
        QVERIFY(
            Client().connect(Mpris::Service, Mpris::Path, kPlayer, "Seeked", this, SLOT(Seeked(qlonglong))));
    }

    void cleanupTestCase() { mpris.reset(); }

    // Runs before each test and before each data row, so no call, signal or player state carries
    // over from one row to the next.
    void init() {
        calls.clear();
        announced.clear();
        seeked.clear();
        MediaControls c;
        c.raise = [this] { calls << "raise"; };
        c.quit = [this] { calls << "quit"; };
        c.play = [this](bool on) { calls << (on ? "play" : "pause"); };
        c.toggle = [this] { calls << "toggle"; };
        c.stop = [this] { calls << "stop"; };
        c.seekTo = [this](qint64 s) { calls << QString("seek %1").arg(s); };
        c.rate = [this](double r) { calls << QString("rate %1").arg(r); };
        c.volume = [this](double v) { calls << QString("volume %1").arg(v); };
        // The old instance has to be gone before the new one is built. Assignment alone would
        // construct the new one first, while the old one still held the same service name, and
        // Registered() below could fail.
        mpris.reset();
        mpris = std::make_unique<Mpris>(c, "org.tarnel.TarnelPlayer");
        QVERIFY(mpris->Registered());
    }

    // No Update() has been made, so the player reports Stopped and cannot play. Raise and Quit
    // reach their callbacks all the same, since they do not depend on a medium.
    void identityOnTheBus() {
        QCOMPARE(Get(kRoot, "Identity").toString(), QString("TarnelPlayer"));
        QCOMPARE(Get(kRoot, "DesktopEntry").toString(), QString("org.tarnel.TarnelPlayer"));
        QCOMPARE(Get(kRoot, "CanRaise").toBool(), true);
        QCOMPARE(Get(kPlayer, "PlaybackStatus").toString(), QString("Stopped"));
        QCOMPARE(Get(kPlayer, "CanPlay").toBool(), false);
        Call(kRoot, "Raise");
        Call(kRoot, "Quit");
        QCOMPARE(calls, (QStringList{"raise", "quit"}));
    }

    void stateAndMetadata() {
        mpris->Update(Playing());
        QCOMPARE(Get(kPlayer, "PlaybackStatus").toString(), QString("Playing"));
        // 12 seconds become 12 * 1000000 microseconds; the length and the Seeked signal below are
        // scaled alike.
        QCOMPARE(Get(kPlayer, "Position").toLongLong(), 12000000LL);
        QCOMPARE(Get(kPlayer, "Rate").toDouble(), 1.5);
        // Playing() sets a maximum rate but no minimum.
        QCOMPARE(Get(kPlayer, "MinimumRate").toDouble(), 0.5);
        QCOMPARE(Get(kPlayer, "MaximumRate").toDouble(), 4.0);
        QCOMPARE(Get(kPlayer, "Volume").toDouble(), 0.25);
        QCOMPARE(Get(kPlayer, "CanSeek").toBool(), true);
        // Asked with a raw call, because the metadata is a dictionary that has to be unpacked by
        // hand.
        const QDBusMessage r = Call("org.freedesktop.DBus.Properties", "Get", {kPlayer, "Metadata"});
        QVERIFY(!r.arguments().isEmpty());
        // Two wrappers come off: the reply holds a QDBusVariant, and inside it Qt leaves the
        // dictionary as a QDBusArgument, which is only read out by streaming it into a map.
        const QDBusArgument arg =
            r.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
        QVariantMap meta;
        arg >> meta;
        QCOMPARE(meta.value("xesam:title").toString(), QString("Boiling and simmering"));
        QCOMPARE(meta.value("xesam:album").toString(), QString("Kitchen Chemistry"));
        QCOMPARE(meta.value("mpris:length").toLongLong(), 40000000LL);
        QCOMPARE(meta.value("mpris:artUrl").toString(), QString("file:///tmp/cover.jpg"));
        // The track id is an object path, not a string, and ends in the id of the state.
        // SetPosition has to send this same path back.
        QCOMPARE(meta.value("mpris:trackid").value<QDBusObjectPath>().path(),
                 QString("/org/tarnel/TarnelPlayer/content/0123456789abcdef01234567"));
        // The desktop heard of the change without asking.
        QTRY_VERIFY(!announced.isEmpty());
        QCOMPARE(announced.first().value("PlaybackStatus").toString(), QString("Playing"));
        // A pause announces the status alone.
        announced.clear();
        // The whole state is passed again with one field changed. The announcement must hold that
        // difference alone, so its key list is compared exactly.
        MediaState paused = Playing();
        paused.status = MediaState::Paused;
        mpris->Update(paused);
        QTRY_COMPARE(announced.size(), 1);
        QCOMPARE(announced.first().keys(), QStringList{"PlaybackStatus"});
        mpris->Seeked(30);
        QTRY_COMPARE(seeked, QList<qlonglong>{30000000LL});
    }

    // Each row gives a method, its arguments and the callbacks expected from it. An empty list
    // means that the command is accepted on the bus but reaches no callback.
    void commands_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QStringList>("expected");
        const QDBusObjectPath track("/org/tarnel/TarnelPlayer/content/0123456789abcdef01234567");
        QTest::newRow("play pause") << "PlayPause" << QVariantList() << QStringList{"toggle"};
        QTest::newRow("play") << "Play" << QVariantList() << QStringList{"play"};
        QTest::newRow("pause") << "Pause" << QVariantList() << QStringList{"pause"};
        QTest::newRow("stop") << "Stop" << QVariantList() << QStringList{"stop"};
        // Seek is relative to the position of 12 seconds: 12 + 10 = 22.
        QTest::newRow("seek ahead 10 s")
            << "Seek" << QVariantList{qlonglong(10000000)} << QStringList{"seek 22"};
        // 12 - 60 = -48, which is brought up to 0.
        QTest::newRow("seek back past the start")
            << "Seek" << QVariantList{qlonglong(-60000000)} << QStringList{"seek 0"};
        // 12 + 600 = 612 lies past the end and is brought to 39, one second short of the duration
        // of 40.
        QTest::newRow("seek past the end")
            << "Seek" << QVariantList{qlonglong(600000000)} << QStringList{"seek 39"};
        // SetPosition is absolute, so 5000000 microseconds is second 5 whatever the current
        // position.
        QTest::newRow("set position")
            << "SetPosition" << QVariantList{QVariant::fromValue(track), qlonglong(5000000)}
            << QStringList{"seek 5"};
        // The path does not match the current track, so the request is dropped.
        QTest::newRow("set position of another track")
            << "SetPosition"
            << QVariantList{QVariant::fromValue(QDBusObjectPath("/org/tarnel/TarnelPlayer/content/x")),
                            qlonglong(5000000)}
            << QStringList();
        // 50 seconds is past the duration of 40. Unlike Seek, SetPosition drops such a request
        // instead of bringing it into range.
        QTest::newRow("set position past the end")
            << "SetPosition" << QVariantList{QVariant::fromValue(track), qlonglong(50000000)}
            << QStringList();
    }

    void commands() {
        QFETCH(QString, method);
        QFETCH(QVariantList, args);
        QFETCH(QStringList, expected);
        // Without a medium the commands would be ignored, as nothingPlayingIgnoresCommands shows.
        mpris->Update(Playing());
        const QDBusMessage reply = Call(kPlayer, method, args);
        // A dropped command still gets an ordinary reply and not an error, so this holds for the
        // rows that expect no callback too.
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(calls, expected);
    }

    void nothingPlayingIgnoresCommands() {
        for (const char* m : {"PlayPause", "Play", "Pause", "Stop"})
            Call(kPlayer, m);
        Call(kPlayer, "Seek", {qlonglong(1000000)});
        QCOMPARE(calls, QStringList());
    }

    // The two properties treat a value out of range differently: a rate is dropped, a volume is
    // moved to the nearest end of 0 to 1.
    void rateAndVolumeStayInRange() {
        mpris->Update(Playing());
        Set("Rate", 2.0);
        Set("Rate", 9.0); // beyond the player's range: ignored
        // Below the minimum of 0.5, so dropped as well; no pause shows up in calls for it.
        Set("Rate", 0.0);
        Set("Volume", 0.75);
        Set("Volume", 1.5); // brought to the loudest
        // Brought to silence, the 0 at the end of the list.
        Set("Volume", -1.0);
        QCOMPARE(calls, (QStringList{"rate 2", "volume 0.75", "volume 1", "volume 0"}));
    }

    // Values that are no number at all are ignored, as the interface asks of invalid ones.
    void nonFiniteRateAndVolumeAreIgnored_data() {
        QTest::addColumn<QString>("property");
        QTest::addColumn<double>("value");
        for (const char* property : {"Rate", "Volume"}) {
            QTest::addRow("%s NaN", property) << property << std::numeric_limits<double>::quiet_NaN();
            QTest::addRow("%s +inf", property) << property << std::numeric_limits<double>::infinity();
            QTest::addRow("%s -inf", property) << property << -std::numeric_limits<double>::infinity();
        }
    }
    // NaN compares false with both ends of a range, so it needs a check of its own. An infinite
    // volume must be dropped too, not brought to 1 as 1.5 is.
    void nonFiniteRateAndVolumeAreIgnored() {
        QFETCH(QString, property);
        QFETCH(double, value);
        mpris->Update(Playing());
        Set(property, value);
        // A valid value after it still arrives: the bus call went through and was refused.
        Set(property, 0.5 + (property == "Rate" ? 0.5 : 0.0));
        // Just the valid value may be in the list: 0.5 + 0.5 = 1 for the rate, 0.5 for the volume.
        QCOMPARE(calls, QStringList{property == "Rate" ? "rate 1" : "volume 0.5"});
    }
};

QTEST_MAIN(TestMpris)
#include "tst_mpris.moc"
