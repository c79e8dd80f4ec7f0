// Output device failures, on a sound server of the test's own so that removing its only sink or
// ending it touches nothing else on the machine.
#include <QAudioDeviceInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "Engine.h"
#include "playback/Player.h"
#include "support/MediaFixtures.h"

class TstAudioFailure : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void lostSinkFailsAndNextRunStartsFresh();
    void lostServerFails();

private:
    QString Pactl(const QStringList& args);
    bool Playing(Engine& e);
    QTemporaryDir dir;
    QProcess server;
    QString audio;
};

QString TstAudioFailure::Pactl(const QStringList& args) {
    QProcess p;
    p.start("pactl", QStringList{"-s", "unix:" + dir.filePath("native")} + args);
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool TstAudioFailure::Playing(Engine& e) {
    return Engine::Until([&] { return e.D().GetPlayer()->Written() > 0 && e.FirstReportMs(1) >= 0; }, 10000);
}

void TstAudioFailure::initTestCase() {
    QVERIFY(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PULSE_RUNTIME_PATH", dir.path());
    env.insert("PULSE_STATE_PATH", dir.path());
    server.setProcessEnvironment(env);
    server.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                "--load=module-null-sink sink_name=failsink",
                                "--load=module-native-protocol-unix socket=" + dir.filePath("native")});
    QVERIFY(server.waitForStarted());
    QVERIFY(Engine::Until([&] { return Pactl({"info"}).contains("failsink"); }, 10000));
    // Read by the sound library when the first output is made.
    qputenv("PULSE_SERVER", ("unix:" + dir.filePath("native")).toUtf8());
    // The first look at the devices loads the sound plugins (slow under the sanitizers).
    QVERIFY(!QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).isEmpty());
    fixtures::Source s;
    s.seconds = 10;
    s.video = false;
    const fixtures::Fixture f = fixtures::MakeFixture(dir.path(), s);
    QVERIFY2(f.Ok(), qPrintable(f.error));
    audio = f.vesk;
}

void TstAudioFailure::cleanupTestCase() {
    server.kill();
    server.waitForFinished();
}

void TstAudioFailure::lostSinkFailsAndNextRunStartsFresh() {
    Engine e;
    e.Play(audio);
    QVERIFY(Playing(e));
    const QString module = Pactl({"list", "short", "modules"})
                               .split('\n')
                               .filter("module-null-sink")
                               .value(0)
                               .section('\t', 0, 0);
    QVERIFY(!module.isEmpty());
    Pactl({"unload-module", module});
    QVERIFY(e.Until([&] { return !e.failures.empty(); }, 5000));
    QCOMPARE(e.failures.front().code, 4);
    QCOMPARE(e.failures.front().sub, 2); // input/output error: the stream was dropped
    QVERIFY(e.failures.front().text.isEmpty());
    QVERIFY(e.StopAndSettle());
    QCOMPARE(e.failures.size(), size_t(1));

    Pactl({"load-module", "module-null-sink", "sink_name=failsink"});
    QVERIFY(e.Until([&] { return Pactl({"info"}).contains("Default Sink: failsink"); }, 5000));
    e.Clear();
    e.Play(audio);
    QVERIFY(Playing(e));
    QTest::qWait(500);
    QVERIFY(e.failures.empty());
}

void TstAudioFailure::lostServerFails() {
    Engine e;
    e.Play(audio);
    QVERIFY(Playing(e));
    server.kill();
    QVERIFY(e.Until([&] { return !e.failures.empty(); }, 5000));
    QCOMPARE(e.failures.front().code, 4);
    const int sub = e.failures.front().sub;
    QVERIFY2(sub == 2 || sub == 4, qPrintable(QString::number(sub))); // input/output or fatal error
    QVERIFY(e.StopAndSettle());
}

QTEST_GUILESS_MAIN(TstAudioFailure)
#include "tst_audio_failure.moc"
