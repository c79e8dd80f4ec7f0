// The desktop's media controls against the real window on a private session bus. Apart from the
// other window tests: Qt's bus thread orders its messages with locks the race detector cannot
// see, so this test does not run under it.
#include "WinPlayback.h"
#include "WinWorld.h"
#include "app/Win.h"
#include "base/Configs.h"
#include "library/WContent.h"
#include "platform/Mpris.h"
#include "support/BusClient.h"
#include "ui/WFoot.h"
#include "ui/WGain.h"
#include "ui/WMain.h"
#include "ui/WRate.h"
#include "widgets/WSlider.h"

#include <QDBusArgument>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QUrl>
#include <QtTest>

using namespace wintest;

class TestWinMediaKeys : public QObject {
    Q_OBJECT

    World world;
    BusClient desktop;
    QString longFile;

    WMedia* Play(Win& win, Reports& reports, const QString& title) {
        return PlayEntry(win, reports, title, title == "Long" ? longFile : world.medium, 100);
    }

    // playerctl, the client behind the desktops' media applets, on the test's bus; this thread
    // answers for the window while it waits. Its output, or what went wrong.
    static QString Ctl(const QStringList& args) {
        QProcess ctl;
        QSignalSpy done(&ctl, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
        ctl.start("playerctl", QStringList{"--player=tarnelplayer"} + args);
        if (!done.wait(Scaled(10000))) {
            ctl.kill();
            ctl.waitForFinished();
            return "<no answer: " + ctl.errorString() + ">";
        }
        const QString out = QString::fromUtf8(ctl.readAllStandardOutput()).trimmed();
        return ctl.exitCode() == 0 ? out
                                   : "<" + QString::fromUtf8(ctl.readAllStandardError()).trimmed() + ">";
    }
    static int Seconds(const QString& position) {
        bool ok = false;
        const double at = position.toDouble(&ok);
        return ok ? int(at) : -1;
    }

private Q_SLOTS:
    void initTestCase() {
        // A library folder whose name needs encoding in a file address.
        world.dataFolder = "a library (1) #2";
        // Before anything asks for the session bus: the desktop's media controls meet the window there.
        const QString bus = desktop.Start();
        QVERIFY2(bus.isEmpty(), qPrintable(bus));
        const QString error = SetUpPlayback(world, &longFile);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        CONFS->ppause = false;
        CONFS->pcont = true;
    }

    void cleanupTestCase() { world.sim.reset(); }

    // The desktop's media keys and panel take the same paths as the window's own controls.
    void desktopMediaControlsTakeTheWindowsPaths() {
        const QString player = "org.mpris.MediaPlayer2.Player";
        const auto get = [&](const QString& name) {
            return desktop.Get(Mpris::Service, Mpris::Path, player, name);
        };
        const auto call = [&](const QString& method) {
            desktop.Call(Mpris::Service, Mpris::Path, player, method);
        };
        Win win;
        QVERIFY(win.MediaKeys() && win.MediaKeys()->Registered());
        QCOMPARE(get("PlaybackStatus").toString(), QString("Stopped"));
        Reports reports(win.GetEngine());
        WMedia* clip = Play(win, reports, "Clip");
        QVERIFY(clip);
        QTRY_COMPARE_WITH_TIMEOUT(get("PlaybackStatus").toString(), QString("Playing"), Scaled(5000));
        QDBusArgument arg = get("Metadata").value<QDBusArgument>();
        QVariantMap meta;
        arg >> meta;
        QCOMPARE(meta.value("xesam:title").toString(), QString("Clip"));
        QCOMPARE(meta.value("xesam:album").toString(), QString("Window course"));
        QCOMPARE(meta.value("mpris:length").toLongLong(), 8000000LL);
        // A pause from the desktop stores the place, as the play button does.
        QTRY_VERIFY_WITH_TIMEOUT(win.Main()->Foot()->Position()->value() >= 1, Scaled(10000));
        call("PlayPause");
        QTRY_VERIFY_WITH_TIMEOUT(!win.IsPlaying(), Scaled(5000));
        QCOMPARE(get("PlaybackStatus").toString(), QString("Paused"));
        QVERIFY(Value("SELECT num FROM metas").toInt() >= 1);
        call("Play");
        QTRY_VERIFY_WITH_TIMEOUT(win.IsPlaying(), Scaled(5000));
        // Volume and rate move the window's sliders.
        desktop.Set(Mpris::Service, Mpris::Path, player, "Volume", 0.3);
        QCOMPARE(win.Main()->Foot()->Gain()->Slider()->value(), 30);
        QCOMPARE(int(CONFS->pgain), 30);
        desktop.Set(Mpris::Service, Mpris::Path, player, "Rate", 2.0);
        QCOMPARE(win.Main()->Foot()->Rate()->Slider()->value(), 15);
        QCOMPARE(get("Rate").toDouble(), 2.0);
        call("Stop");
        QTRY_VERIFY_WITH_TIMEOUT(win.Current() == nullptr, Scaled(5000));
        QCOMPARE(get("PlaybackStatus").toString(), QString("Stopped"));
    }

    // What the desktops' own client reads and does: status, title, course, length, picture and
    // position; play-pause, position, volume and stop move the window as its controls do.
    void playerctlDrivesTheWindow() {
        Win win;
        Reports reports(win.GetEngine());
        WMedia* lecture = Play(win, reports, "Long");
        QVERIFY(lecture);
        QTRY_COMPARE_WITH_TIMEOUT(Ctl({"status"}), QString("Playing"), Scaled(5000));
        const QString format = "{{title}}|{{album}}|{{mpris:length}}|{{mpris:artUrl}}";
        const QStringList meta = Ctl({"metadata", "--format", format}).split('|');
        QCOMPARE(meta.size(), 4);
        QCOMPARE(meta[0], QString("Long"));
        QCOMPARE(meta[1], QString("Window course"));
        QCOMPARE(meta[2], QString("45000000"));
        // The course picture's address is a valid file URI that names the picture on disk, the
        // library folder's space and number sign encoded.
        const QUrl art(meta[3], QUrl::StrictMode);
        QVERIFY2(art.isValid() && art.isLocalFile() && !meta[3].contains(' ') && !meta[3].contains('#'),
                 qPrintable(meta[3]));
        QVERIFY2(art.toLocalFile().contains("/a library (1) #2/"), qPrintable(art.toLocalFile()));
        QVERIFY2(QFileInfo(art.toLocalFile()).isFile(), qPrintable(art.toLocalFile()));

        QTRY_VERIFY_WITH_TIMEOUT(Seconds(Ctl({"position"})) >= 1, Scaled(10000));
        Ctl({"play-pause"});
        QTRY_VERIFY_WITH_TIMEOUT(!win.IsPlaying(), Scaled(5000));
        QCOMPARE(Ctl({"status"}), QString("Paused"));
        QVERIFY(Value("SELECT num FROM metas").toInt() >= 1);
        Ctl({"play-pause"});
        QTRY_VERIFY_WITH_TIMEOUT(win.IsPlaying(), Scaled(5000));

        // Forward and back by the slider's path; playerctl reads the new place.
        Ctl({"position", "30"});
        QTRY_VERIFY_WITH_TIMEOUT(win.Main()->Foot()->Position()->value() >= 30, Scaled(10000));
        QTRY_VERIFY_WITH_TIMEOUT(Seconds(Ctl({"position"})) >= 30, Scaled(5000));
        Ctl({"position", "2"});
        QTRY_VERIFY_WITH_TIMEOUT(win.Main()->Foot()->Position()->value() < 10, Scaled(10000));
        QTRY_VERIFY_WITH_TIMEOUT(Seconds(Ctl({"position"})) < 10, Scaled(5000));

        Ctl({"volume", "0.4"});
        QTRY_COMPARE_WITH_TIMEOUT(win.Main()->Foot()->Gain()->Slider()->value(), 40, Scaled(5000));
        QCOMPARE(Ctl({"volume"}).toDouble(), 0.4);

        // One medium at a time: next and previous are not offered, and leave it playing.
        Ctl({"next"});
        Ctl({"previous"});
        QCOMPARE(win.Current(), lecture);
        QVERIFY(win.IsPlaying());

        Ctl({"stop"});
        QTRY_VERIFY_WITH_TIMEOUT(win.Current() == nullptr, Scaled(5000));
        QCOMPARE(Ctl({"status"}), QString("Stopped"));
    }
};

QTEST_MAIN(TestWinMediaKeys)
#include "tst_win_mediakeys.moc"
