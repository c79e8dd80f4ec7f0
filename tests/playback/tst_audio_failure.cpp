// Output device failures, on a sound server of the test's own so that removing its only sink or
// ending it touches nothing else on the machine.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "DecoderRig.h"
#include "platform/PulseSinks.h"
#include "platform/PulseStream.h"
#include "playback/Player.h"
#include "support/MediaFixtures.h"
#include "support/SoundServer.h"
#include "support/Timing.h"

// Opens streams, lists sinks and plays a sound file against a private sound server, then takes the
// sink and finally the server away to see which failure is reported. The start-up step brings up
// the server with one sink, failsink, and makes the audio file that the two loss tests play
// through a DecoderRig. The tests share that server and run in the order declared, so a test that
// changes its modules has to put back what later ones rely on.
class TstAudioFailure : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void streamFormats_data();
    void streamFormats();
    void unknownSinkDoesNotOpen();
    void streamTakesWhatItHasRoomFor();
    void sinksListTheirOwnFormat_data();
    void sinksListTheirOwnFormat();
    void sinkChoiceFallsBack();
    void noServerListsNothing();
    void lostSinkFailsAndNextRunStartsFresh();
    // Stays last: it ends the server, and a test after it would have none to talk to.
    void lostServerFails();

private:
    QString Pactl(const QStringList& args) { return server.Pactl(args); }
    bool Playing(DecoderRig& e);
    // Declared before the server, so it is destroyed after it; the server was started with this
    // folder's path.
    QTemporaryDir dir;
    SoundServer server;
    QString audio;
};

// Wants both bytes handed to the device and a position report for second 1, so sound is well under
// way before a test breaks something.
bool TstAudioFailure::Playing(DecoderRig& e) {
    return DecoderRig::Until([&] { return e.D().GetPlayer()->Written() > 0 && e.FirstReportMs(1) >= 0; },
                             10000);
}

void TstAudioFailure::initTestCase() {
    QVERIFY(dir.isValid());
    // Start answers with an error text; empty means the server is up.
    const QString started = server.Start(dir.path(), {"failsink"});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    const std::optional<PulseSinks> sinks = ListPulseSinks(timing::Scaled(2000));
    // Find falls back to another sink when the name is missing, so a non-null result proves
    // nothing until its name is compared.
    QVERIFY(sinks && sinks->Find("failsink") && sinks->Find("failsink")->name == "failsink");
    fixtures::Source s;
    // Long enough that the medium is still playing when the sink or server goes away shortly after
    // second 1.
    s.seconds = 10;
    s.video = false;
    const fixtures::Fixture f = fixtures::MakeFixture(dir.path(), s);
    QVERIFY2(f.Ok(), qPrintable(f.error));
    audio = f.vesk;
}

void TstAudioFailure::cleanupTestCase() {
    // Also needed when lostServerFails was not among the tests run.
    server.Kill();
}

namespace {

QAudioFormat Format(QAudioFormat::SampleType type, int bits, int rate = 44100, int channels = 2) {
    QAudioFormat f;
    f.setCodec("audio/pcm");
    f.setByteOrder(QAudioFormat::LittleEndian);
    f.setSampleType(type);
    f.setSampleSize(bits);
    f.setSampleRate(rate);
    f.setChannelCount(channels);
    return f;
}

} // namespace

void TstAudioFailure::streamFormats_data() {
    QTest::addColumn<QAudioFormat>("format");
    QTest::addColumn<bool>("taken");
    QTest::newRow("s16") << Format(QAudioFormat::SignedInt, 16) << true;
    QTest::newRow("s32") << Format(QAudioFormat::SignedInt, 32) << true;
    QTest::newRow("float") << Format(QAudioFormat::Float, 32) << true;
    QTest::newRow("u8 mono 8 kHz") << Format(QAudioFormat::UnSignedInt, 8, 8000, 1) << true;
    QTest::newRow("s24") << Format(QAudioFormat::SignedInt, 24) << false;
    QTest::newRow("s8") << Format(QAudioFormat::SignedInt, 8) << false;
    QTest::newRow("no channels") << Format(QAudioFormat::SignedInt, 16, 44100, 0) << false;
    QTest::newRow("no rate") << Format(QAudioFormat::SignedInt, 16, 0) << false;
    QTest::newRow("unknown type") << Format(QAudioFormat::Unknown, 16) << false;
}

void TstAudioFailure::streamFormats() {
    QFETCH(QAudioFormat, format);
    QFETCH(bool, taken);
    QCOMPARE(PulseStream::Supports(format), taken);
    // Formats the stream supports are only checked by that answer; the refused ones must also fail
    // to open, although the sink exists.
    if (taken)
        return;
    PulseStream stream("failsink", format, 17640);
    QVERIFY(!stream.Ok());
    QCOMPARE(stream.Error(), int(QAudio::OpenError));
}

void TstAudioFailure::unknownSinkDoesNotOpen() {
    PulseStream stream("nosuchsink", Format(QAudioFormat::SignedInt, 16), 17640);
    QVERIFY(!stream.Ok());
    QCOMPARE(stream.Error(), int(QAudio::OpenError));
    // A stream that did not open answers with negative values, which keeps it apart from an open
    // one that is merely full and has room 0.
    QVERIFY(stream.Room() < 0);
    const char bytes[4] = {};
    QCOMPARE(stream.Write(bytes, sizeof bytes), qint64(-1));
}

void TstAudioFailure::streamTakesWhatItHasRoomFor() {
    const QAudioFormat format = Format(QAudioFormat::SignedInt, 16);
    // 4 bytes per frame x 44100 frames / 10 = 17640 bytes, a tenth of a second.
    const int tenth = format.bytesPerFrame() * format.sampleRate() / 10;
    PulseStream stream("failsink", format, tenth);
    QVERIFY(stream.Ok());
    QCOMPARE(stream.Error(), 0);
    QCOMPARE(stream.Buffer(), tenth);
    QVERIFY(stream.Period() > 0 && stream.Period() <= stream.Buffer());
    const int room = stream.Room();
    QVERIFY(room > 0);
    // Offered a second of sound, it takes no more than it had room for, then nothing.
    const QByteArray second(10 * tenth, '\0');
    const qint64 taken = stream.Write(second.constData(), second.size());
    QVERIFY2(taken > 0 && taken <= room, qPrintable(QString("%1 of %2").arg(taken).arg(room)));
    QVERIFY(stream.Room() < room);
}

void TstAudioFailure::sinksListTheirOwnFormat_data() {
    QTest::addColumn<QString>("spec"); // the sink's format as the server is told it
    QTest::addColumn<QAudioFormat>("format");
    QTest::newRow("float mono 48 kHz")
        << "format=float32le rate=48000 channels=1" << Format(QAudioFormat::Float, 32, 48000, 1);
    QTest::newRow("s32 stereo") << "format=s32le rate=44100 channels=2"
                                << Format(QAudioFormat::SignedInt, 32);
    QTest::newRow("u8 mono 8 kHz") << "format=u8 rate=8000 channels=1"
                                   << Format(QAudioFormat::UnSignedInt, 8, 8000, 1);
    // A sample size the stream does not support is listed as 16 bit, while the sink's rate and
    // channel count are kept.
    QTest::newRow("s24 reads as s16")
        << "format=s24le rate=96000 channels=6" << Format(QAudioFormat::SignedInt, 16, 96000, 6);
}

void TstAudioFailure::sinksListTheirOwnFormat() {
    QFETCH(QString, spec);
    QFETCH(QAudioFormat, format);
    // Pactl returns the number of the loaded module, which is needed to unload it again.
    const QString module =
        Pactl(QStringList{"load-module", "module-null-sink", "sink_name=formatsink"} + spec.split(' '));
    QVERIFY(!module.isEmpty());
    const std::optional<PulseSinks> sinks = ListPulseSinks(timing::Scaled(2000));
    // Unloaded before any check, because a failing QVERIFY returns at once and would leave
    // formatsink behind for the next row.
    Pactl({"unload-module", module});
    QVERIFY(sinks);
    const PulseSink* sink = sinks->Find("formatsink");
    QVERIFY(sink && sink->name == "formatsink");
    QCOMPARE(sink->format, format);
    QVERIFY(!sink->description.isEmpty());
}

// A name that is not there gives the default sink; a default that is gone gives the first.
void TstAudioFailure::sinkChoiceFallsBack() {
    const std::optional<PulseSinks> sinks = ListPulseSinks(timing::Scaled(2000));
    QVERIFY(sinks);
    QCOMPARE(sinks->defaultName, QString("failsink"));
    // No sink has this name, so the choice ends at the default one.
    QCOMPARE(sinks->Find("Default Output Device")->name, QString("failsink"));
    PulseSinks list;
    // A list made by hand shows the order of choice without the server: "c" is missing, so it
    // gives the default "b", and once the default is "gone" it gives the first, "a".
    list.sinks = {{"a", "A", {}}, {"b", "B", {}}};
    list.defaultName = "b";
    QCOMPARE(list.Find("a")->name, QString("a"));
    QCOMPARE(list.Find("c")->name, QString("b"));
    list.defaultName = "gone";
    QCOMPARE(list.Find("c")->name, QString("a"));
    // With no sinks at all there is nothing to fall back to, so callers must expect null.
    QVERIFY(PulseSinks().Find("a") == nullptr);
}

void TstAudioFailure::noServerListsNothing() {
    const QByteArray kept = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", ("unix:" + dir.filePath("nosuchsocket")).toUtf8());
    const std::optional<PulseSinks> sinks = ListPulseSinks(timing::Scaled(2000));
    // Restored before the check, since a failure there would return and leave the later tests
    // pointed at a socket that does not exist.
    qputenv("PULSE_SERVER", kept);
    // No answer from a server is an empty optional, distinct from a list without sinks.
    QVERIFY(!sinks);
}

void TstAudioFailure::lostSinkFailsAndNextRunStartsFresh() {
    DecoderRig e;
    e.Play(audio);
    QVERIFY(Playing(e));
    // The short list has one module per line with tab-separated fields, the number first: a line
    // starting "7", tab, "module-null-sink" gives "7". Without a match value(0) is an empty
    // string, which the next check catches.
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
    // Counted only after the run has settled, so that a second report made while stopping would
    // show.
    QCOMPARE(e.failures.size(), size_t(1));

    Pactl({"load-module", "module-null-sink", "sink_name=failsink"});
    // The new sink must be the server's default again before the next run starts.
    QVERIFY(e.Until([&] { return Pactl({"info"}).contains("Default Sink: failsink"); }, 5000));
    // Drops what the first run left, or its failure would still be there at the last check.
    e.Clear();
    e.Play(audio);
    QVERIFY(Playing(e));
    // Leaves time for a late failure of the second run to arrive.
    QTest::qWait(500);
    QVERIFY(e.failures.empty());
}

void TstAudioFailure::lostServerFails() {
    DecoderRig e;
    e.Play(audio);
    QVERIFY(Playing(e));
    server.Kill();
    QVERIFY(e.Until([&] { return !e.failures.empty(); }, 5000));
    QCOMPARE(e.failures.front().code, 4);
    const int sub = e.failures.front().sub;
    // Losing the whole server may surface as either error, so both are accepted, unlike the lost
    // sink, which must give 2.
    QVERIFY2(sub == 2 || sub == 4, qPrintable(QString::number(sub))); // input/output or fatal error
    QVERIFY(e.StopAndSettle());
}

QTEST_GUILESS_MAIN(TstAudioFailure)
#include "tst_audio_failure.moc"
