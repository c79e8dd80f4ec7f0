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
#include <QSqlQuery>
#include <QtTest>

using namespace wintest;

class TestWinMediaKeys : public QObject {
    Q_OBJECT

    World world;
    BusClient desktop;
    QString longFile;

    WMedia* Play(Win& win, Reports& reports, const QString& title) {
        return PlayEntry(win, reports, title, world.medium, 100);
    }

private Q_SLOTS:
    void initTestCase() {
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
        Reports reports(win.GetDecoder());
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
};

QTEST_MAIN(TestWinMediaKeys)
#include "tst_win_mediakeys.moc"
