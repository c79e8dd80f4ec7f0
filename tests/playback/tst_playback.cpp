// Plays media made at test time through the real decoder, filters and audio output.
#include <atomic>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "DecoderRig.h"
#include "base/Configs.h"
#include "base/Failure.h"
#include "platform/PulseSinks.h"
#include "playback/AudioChoice.h"
#include "playback/Player.h"
#include "playback/VeskReader.h"
#include "support/MediaFixtures.h"
#include "support/MediaPackets.h"
#include "support/Timing.h"
#include "support/VeskBuilder.h"

namespace {

// What pactl prints, trimmed; empty when it fails.
QString Pactl(const QStringList& args) {
    const fixtures::RunResult r = fixtures::Run("pactl", args);
    return r.exitCode == 0 ? r.out.trimmed() : QString();
}

// The sample rate pactl lists for the sink (its short list reads "... s16le 2ch 44100Hz ...").
int SinkRate(const QString& sink) {
    for (const QString& line : Pactl({"list", "short", "sinks"}).split('\n')) {
        const QStringList f = line.split('\t');
        if (f.size() > 3 && f[1] == sink)
            return QRegularExpression("(\\d+)Hz").match(f[3]).captured(1).toInt();
    }
    return -1;
}

// Where the container's seek rule puts a request, as the reader itself answers it: the timestamp
// of the packet it moves to and the first audio second reported after it.
struct Landing {
    double picture = -1; // timestamp of the landing packet, seconds
    int seconds = -1;    // first position report after the seek
};

Landing Land(const QString& vesk, int seconds, int flags, int currentOrdinal) {
    Landing l;
    AVIOContext* pb = nullptr;
    if (avio_open(&pb, QFile::encodeName(vesk).constData(), AVIO_FLAG_READ) < 0)
        return l;
    VeskReader r;
    if (r.ReadHeader(pb) == 0) {
        AVPacket* pkt = av_packet_alloc();
        for (int i = 0; i < currentOrdinal && r.ReadPacket(pkt) == 0; i++)
            av_packet_unref(pkt);
        r.ReadSeek(1, int64_t(seconds) * 1000000, flags);
        bool first = true;
        while (l.seconds < 0 && r.ReadPacket(pkt) == 0) {
            if (first)
                l.picture = pkt->pts / 1e6;
            first = false;
            if (pkt->stream_index == 0)
                l.seconds = static_cast<int>(pkt->pts / 1000000);
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
        r.ReadClose();
    }
    avio_closep(&pb);
    return l;
}

std::vector<double> Keyframes(const QString& vesk) {
    std::vector<double> keys;
    AVIOContext* pb = nullptr;
    if (avio_open(&pb, QFile::encodeName(vesk).constData(), AVIO_FLAG_READ) < 0)
        return keys;
    VeskReader r;
    if (r.ReadHeader(pb) == 0) {
        for (uint32_t i = 0; i < r.EntryCount(); i++)
            if (r.EntryAt(i).kind == VeskReader::VideoKey)
                keys.push_back(r.EntryAt(i).timestamp / 1e6);
        r.ReadClose();
    }
    avio_closep(&pb);
    return keys;
}

// Whether `seen` occurs within `all` in the same order (not necessarily adjacent).
bool InOrder(const std::vector<QByteArray>& seen, const std::vector<QByteArray>& all) {
    size_t j = 0;
    for (const QByteArray& h : seen) {
        while (j < all.size() && all[j] != h)
            j++;
        if (j == all.size())
            return false;
        j++;
    }
    return true;
}

} // namespace

class TstPlayback : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void playsToTheEnd_data();
    void playsToTheEnd();
    void rateTwoHalvesTimeAndPictures();
    void seekLandsByTheContainerRule_data();
    void seekLandsByTheContainerRule();
    void seekWhilePausedShowsPictureWithoutSound();
    void secondSeekWhilePausedShowsItsPicture();
    void audioSeekDropsTheSoundBeforeIt();
    void stopEndsPromptlyAndNextRunStarts();
    void stopReachesARunStillQueued();
    void resizeReachesTheScaler();
    void rejectedTempoFails();
    void failures_data();
    void failures();
    void audioFormatFollowsSettings_data();
    void audioFormatFollowsSettings();
    void namedDeviceIsFoundAndLostAgain();
    void playsInTheChosenFormat();
    void noServerConnectionOutlivesARun();

private:
    QString Make(const fixtures::Source& s);
    QTemporaryDir dir;
    QProcess keepAlive;
    QString video4, audio4, video6, video10, audio20;
    std::unique_ptr<DecoderRig> engine;
};

QString TstPlayback::Make(const fixtures::Source& s) {
    const fixtures::Fixture f = fixtures::MakeFixture(dir.path(), s);
    if (!f.Ok())
        qWarning("%s", qPrintable(f.error));
    return f.Ok() ? f.vesk : QString();
}

void TstPlayback::initTestCase() {
    QVERIFY(dir.isValid());
    // The sound server and its null sink are there to play on.
    const std::optional<PulseSinks> server = ListPulseSinks();
    QVERIFY(server && !server->sinks.isEmpty());
    // An idle null sink runs up to two seconds ahead of the wall clock and makes a new stream wait
    // that long before its first request; a quiet low-latency stream keeps it in step, as a real
    // device is.
    keepAlive.start(QStringLiteral("pacat"), {"--latency-msec=20", "--raw", "/dev/zero"});
    QVERIFY(keepAlive.waitForStarted(timing::Scaled(30000)));
    fixtures::Source s;
    s.seconds = 4;
    video4 = Make(s);
    s.video = false;
    audio4 = Make(s);
    s.video = true;
    s.seconds = 6;
    video6 = Make(s);
    s.seconds = 10;
    s.gop = 50;
    video10 = Make(s);
    s.video = false;
    s.seconds = 20;
    audio20 = Make(s);
    QVERIFY(!video4.isEmpty() && !audio4.isEmpty() && !video6.isEmpty() && !video10.isEmpty() &&
            !audio20.isEmpty());
}

void TstPlayback::cleanupTestCase() {
    keepAlive.kill();
    keepAlive.waitForFinished(timing::Scaled(30000));
}

void TstPlayback::init() {
    engine = std::make_unique<DecoderRig>();
}

void TstPlayback::cleanup() {
    QVERIFY(engine->StopAndSettle());
    QCOMPARE(engine->D().GetPlayer()->QueueLength(), 0);
    engine.reset();
}

void TstPlayback::playsToTheEnd_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("gpu");
    QTest::addColumn<QSize>("size");    // the player view
    QTest::addColumn<QSize>("picture"); // what arrives
    QTest::addColumn<int>("format");
    QTest::addColumn<QSize>("started");
    QTest::newRow("painter") << QString("v4") << false << QSize(200, 200) << QSize(200, 150)
                             << int(AV_PIX_FMT_RGB32) << QSize(320, 240);
    QTest::newRow("painter-wide") << QString("v4") << false << QSize(640, 240) << QSize(320, 240)
                                  << int(AV_PIX_FMT_RGB32) << QSize(320, 240);
    QTest::newRow("gpu") << QString("v4") << true << QSize(200, 200) << QSize(320, 240)
                         << int(AV_PIX_FMT_YUV420P) << QSize(320, 240);
    QTest::newRow("audio") << QString("a4") << false << QSize(200, 200) << QSize() << -1 << QSize(0, 0);
}

void TstPlayback::playsToTheEnd() {
    QFETCH(QString, file);
    QFETCH(bool, gpu);
    QFETCH(QSize, size);
    QFETCH(QSize, picture);
    QFETCH(int, format);
    QFETCH(QSize, started);
    DecoderRig& e = *engine;
    e.Settings().vgpu = gpu;
    e.D().SetSize(size.width(), size.height());
    e.Play(file == "v4" ? video4 : audio4);
    QVERIFY(e.UntilEnd(20000));
    QVERIFY(e.failures.empty());
    // No second end report while the medium sits paused at its beginning.
    QTest::qWait(800);
    QCOMPARE(e.started, started);

    QCOMPARE(e.reports.front().kind, DecoderRig::Began);
    std::vector<int> seconds;
    int ends = 0;
    for (size_t i = 1; i < e.reports.size(); i++) {
        const DecoderRig::Report& r = e.reports[i];
        ends += r.kind == DecoderRig::Ended;
        QVERIFY(r.kind != DecoderRig::Began);
        if (ends == 0 && r.kind == DecoderRig::Position) {
            seconds.push_back(r.seconds);
            QVERIFY(!r.afterSeek);
        }
    }
    QCOMPARE(ends, 1);
    QVERIFY(seconds.size() >= 4);
    for (size_t i = 0; i < seconds.size(); i++)
        QCOMPARE(seconds[i], int(i)); // 0, 1, 2, 3: every second once, in order
    QCOMPARE(seconds.back(), 3);
    QCOMPARE(e.queueAtEnd.load(), 0);
    QVERIFY(!e.D().GetPlayer()->Playing()); // paused at the end

    if (format < 0) {
        QCOMPARE(e.pictures.size(), size_t(0));
        return;
    }
    // Every picture that went to the player was painted before the end, in the decoder's order.
    QCOMPARE(e.picturesAtEnd, e.keptAtEnd.load());
    QVERIFY(e.keptAtEnd > 50); // of 100
    for (const DecoderRig::Picture& p : e.pictures) {
        QCOMPARE(QSize(p.width, p.height), picture);
        QCOMPARE(p.format, format);
    }
    if (gpu) {
        MediaPackets source = ReadSource(QString(video4).replace(".vesk", ".mp4"));
        QString error;
        const std::vector<QByteArray> all = DecodeHashes(source.video, source.Stream(1), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        std::vector<QByteArray> seen;
        for (int i = 0; i < e.picturesAtEnd; i++)
            seen.push_back(e.pictures[i].hash);
        QVERIFY(InOrder(seen, all));
    }
}

void TstPlayback::rateTwoHalvesTimeAndPictures() {
    struct Outcome {
        qint64 ms;
        int pictures;
        qint64 bytes;
    };
    auto play = [this](double rate) {
        engine->Clear();
        engine->D().SetRate(rate);
        engine->Play(video6);
        if (!engine->UntilEnd(30000) || !engine->failures.empty())
            return Outcome{-1, 0, 0};
        const Outcome o{engine->reports.back().ms - engine->FirstReportMs(1), engine->picturesAtEnd,
                        engine->D().GetPlayer()->Written()};
        engine->StopAndSettle();
        return o;
    };
    const Outcome normal = play(1.0);
    const Outcome fast = play(2.0);
    QVERIFY(normal.ms > 0 && fast.ms > 0);
    const double time = double(fast.ms) / normal.ms;
    const double pictures = double(fast.pictures) / normal.pictures;
    const double sound = double(fast.bytes) / normal.bytes;
    qInfo("rate 1: %lld ms, %d pictures, %lld bytes; rate 2: %lld ms, %d pictures, %lld bytes", normal.ms,
          normal.pictures, normal.bytes, fast.ms, fast.pictures, fast.bytes);
    // From the report of second 1 to the end: 5 s of the medium, less what is queued ahead.
    QVERIFY2(normal.ms > 4500 && normal.ms < 8000, "rate 1 keeps real time");
    QVERIFY2(time > 0.35 && time < 0.65, qPrintable(QString::number(time)));
    QVERIFY2(pictures > 0.35 && pictures < 0.65, qPrintable(QString::number(pictures)));
    QVERIFY2(sound > 0.4 && sound < 0.6, qPrintable(QString::number(sound)));
}

void TstPlayback::seekLandsByTheContainerRule_data() {
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("flags");
    QTest::newRow("nearest") << 5 << 0;
    QTest::newRow("backward") << 5 << 1;
    QTest::newRow("forward") << 5 << 16;
    QTest::newRow("beyond-the-end") << 60 << 0;
}

void TstPlayback::seekLandsByTheContainerRule() {
    QFETCH(int, target);
    QFETCH(int, flags);
    DecoderRig& e = *engine;
    e.Settings().vgpu = true;
    e.Play(video10);
    QVERIFY(e.Until([&] { return e.FirstReportMs(1) >= 0; }, 10000));
    // The decoder reads ahead of the sound; it stands still once the queue is full.
    e.D().GetPlayer()->Play(false);
    QTest::qWait(300);
    const size_t before = e.pictures.size();
    e.D().RequestSeek(target, flags);
    QVERIFY(e.Until([&] { return e.pictures.size() > before; }, 5000));
    const DecoderRig::Report* after = nullptr;
    QVERIFY(e.Until(
        [&] {
            for (const DecoderRig::Report& r : e.reports)
                if (r.afterSeek)
                    after = &r;
            return after != nullptr;
        },
        5000));
    if (flags == 0) {
        // The reader's own answer for the same request (the nearest choice does not depend on
        // where the reader stood).
        const Landing nearest = Land(video10, target, 0, 0);
        QCOMPARE(after->seconds, nearest.seconds);
        QCOMPARE(e.pictures[before].pts, nearest.picture);
    } else {
        // Forward and backward also weigh where the reader stood; either way the first picture
        // shown is a keyframe's, and the sound resumes right there.
        const std::vector<double> keys = Keyframes(video10);
        const double shown = e.pictures[before].pts;
        QVERIFY(std::any_of(keys.begin(), keys.end(), [&](double k) { return std::abs(k - shown) < 1e-6; }));
        QCOMPARE(after->seconds, int(e.pictures[before].pts));
    }
}

void TstPlayback::seekWhilePausedShowsPictureWithoutSound() {
    DecoderRig& e = *engine;
    e.Settings().vgpu = true;
    e.Play(video10);
    QVERIFY(e.Until([&] { return e.FirstReportMs(1) >= 0; }, 10000));
    e.D().GetPlayer()->Play(false);
    QTest::qWait(400);
    const qint64 bytes = e.D().GetPlayer()->Written();
    const size_t before = e.pictures.size();
    e.D().RequestSeek(6, 0);
    QVERIFY(e.Until([&] { return e.pictures.size() > before; }, 5000));
    QTest::qWait(600);
    const Landing l = Land(video10, 6, 0, 0);
    QCOMPARE(e.pictures[before].pts, l.picture);
    QCOMPARE(e.pictures.size(), before + 1); // one picture, then still
    QCOMPARE(e.D().GetPlayer()->Written(), bytes);
    // Playing again continues from there, with sound.
    e.D().GetPlayer()->Play(true);
    QVERIFY(e.Until([&] { return e.D().GetPlayer()->Written() > bytes; }, 5000));
}

// A second seek asked for while the first one's picture is on its way still shows its own picture.
void TstPlayback::secondSeekWhilePausedShowsItsPicture() {
    DecoderRig& e = *engine;
    e.Settings().vgpu = true;
    e.Play(video10);
    QVERIFY(e.Until([&] { return e.FirstReportMs(1) >= 0; }, 10000));
    e.D().SetPlaying(false);
    QTest::qWait(300);
    // The first seek's picture is held in the player's hands until the second seek has been taken.
    std::atomic<bool> hold{false};
    QSemaphore held, released;
    QObject context;
    connect(
        &e.D(), &Decoder::Paint, &context,
        [&](AVFrame*) {
            if (hold.exchange(false)) {
                held.release();
                released.acquire();
            }
        },
        Qt::DirectConnection);
    // The player thread must be gone before the connection and what it holds are.
    const auto settle = qScopeGuard([&] {
        released.release();
        e.StopAndSettle();
    });
    hold = true;
    e.D().RequestSeek(2, 0);
    QVERIFY(held.tryAcquire(1, timing::Scaled(5000)));
    e.D().RequestSeek(6, 0);
    const bool taken = e.Until([&] { return !e.D().SeekPending(); }, 5000);
    released.release();
    QVERIFY(taken);
    const Landing l = Land(video10, 6, 0, 0);
    QVERIFY2(e.Until([&] { return !e.pictures.empty() && e.pictures.back().pts == l.picture; }, 5000),
             qPrintable(QString::number(e.pictures.empty() ? -1 : e.pictures.back().pts)));
    QVERIFY(e.failures.empty());
}

// Without pictures a seek must still drop the sound decoded before it, queued or buffered.
void TstPlayback::audioSeekDropsTheSoundBeforeIt() {
    DecoderRig& e = *engine;
    e.Play(audio20);
    QVERIFY(e.Until([&] { return e.FirstReportMs(2) >= 0 && e.D().QueueLength() > 10; }, 10000));
    const int target = 12;
    QVERIFY(e.D().GetPlayer()->Heard() < (target - 4) * 1000);
    e.D().RequestSeek(target, 0);
    // What reaches the device a moment after the seek is from its target on.
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> late;
    while (clock.elapsed() < 1500) {
        const qint64 heard = e.D().GetPlayer()->Heard();
        if (clock.elapsed() > timing::Scaled(50) && heard < (target - 1) * 1000)
            late.push_back(heard);
        QThread::msleep(2);
    }
    QVERIFY2(late.empty(), qPrintable(QStringLiteral("%1 samples before the target, first %2 ms")
                                          .arg(late.size())
                                          .arg(late.empty() ? 0 : late.front())));
    QVERIFY(e.Until([&] { return e.D().GetPlayer()->Heard() >= (target + 1) * 1000; }, 5000));
    QVERIFY(e.failures.empty());
}

void TstPlayback::stopEndsPromptlyAndNextRunStarts() {
    DecoderRig& e = *engine;
    for (int round = 0; round < 2; round++) {
        e.Clear();
        e.Play(video10);
        QVERIFY(e.Until([&] { return e.FirstReportMs(1) >= 0 && e.pictures.size() > 5; }, 10000));
        QCOMPARE(e.reports.front().kind, DecoderRig::Began);
        QCOMPARE(e.started, QSize(320, 240));
        QElapsedTimer t;
        t.start();
        QVERIFY(e.StopAndSettle(2000));
        qInfo("stop took %lld ms", t.elapsed());
        QCOMPARE(e.D().GetPlayer()->QueueLength(), 0);
        QVERIFY(!e.D().IsOpen());
        QVERIFY(e.failures.empty());
    }
}

// A run asked for while another is still ending waits in the queue; a stop in between is meant
// for it too, or it would play with nobody expecting it.
void TstPlayback::stopReachesARunStillQueued() {
    DecoderRig& e = *engine;
    e.Play(video10);
    QVERIFY(e.Until([&] { return !e.pictures.empty(); }, 10000));
    e.D().RequestStop(); // the first run is ending, as when the window leaves a content
    e.Play(video10);     // the next one is asked for meanwhile
    e.D().Stop();        // and the course closes before it begins
    QVERIFY(e.Until([&] { return e.D().Pending() == 0; }, 10000));
    e.Until([] { return false; }, 200); // what the first run handed over before it ended
    const size_t reports = e.reports.size();
    const size_t pictures = e.pictures.size();
    e.Until([] { return false; }, 1000);
    QVERIFY(!e.D().GetPlayer()->isRunning());
    QVERIFY(e.D().StopRequested());
    QVERIFY(!e.D().IsOpen());
    QCOMPARE(e.pictures.size(), pictures);
    // The queued run only said that it began, and went.
    QVERIFY(e.reports.size() <= reports + 1);
    for (size_t i = reports; i < e.reports.size(); i++)
        QCOMPARE(e.reports[i].kind, DecoderRig::Began);
    QVERIFY(e.failures.empty());
}

void TstPlayback::resizeReachesTheScaler() {
    DecoderRig& e = *engine;
    e.D().SetSize(320, 240);
    e.Play(video10);
    QVERIFY(e.Until([&] { return !e.pictures.empty(); }, 10000));
    QCOMPARE(QSize(e.pictures.front().width, e.pictures.front().height), QSize(320, 240));
    e.D().SetSize(160, 200);
    QVERIFY(e.Until([&] { return e.pictures.back().width == 160; }, 5000));
    QCOMPARE(e.pictures.back().height, 120);
    QVERIFY(e.failures.empty());
}

void TstPlayback::rejectedTempoFails() {
    DecoderRig& e = *engine;
    e.Play(audio4);
    QVERIFY(e.Until([&] { return e.FirstReportMs(0) >= 0; }, 10000));
    e.D().SetRate(0.25); // below what the tempo filter takes
    QVERIFY(e.Until([&] { return !e.failures.empty(); }, 5000));
    QCOMPARE(e.failures.front().code, 704);
    QVERIFY(e.failures.front().sub < 0);
}

void TstPlayback::failures_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<int>>("codes");
    QTest::newRow("no folder") << "nofolder" << QList<int>{11};
    // Course media are our container and nothing else: no other demuxer or decoder sees the bytes.
    const QList<int> refused{failure::NotCourseMedium};
    QTest::newRow("not a container") << "garbage" << refused;
    QTest::newRow("a WAV file with an unknown codec") << "wav" << refused;
    QTest::newRow("an MP4 file with an unknown video codec") << "qqqq" << refused;
    QTest::newRow("an MP4 file without audio") << "mute" << refused;
    QTest::newRow("container without audio packets") << "vmute" << QList<int>{602}; // the reader refuses it
}

void TstPlayback::failures() {
    QFETCH(QString, kind);
    QFETCH(QList<int>, codes);
    const QString path = dir.filePath(kind);
    auto ffmpeg = [&](const QStringList& args) {
        QStringList all{"-nostdin", "-loglevel", "error", "-y"};
        const fixtures::RunResult r = fixtures::Run("ffmpeg", all + args + QStringList{path});
        return r.exitCode == 0;
    };
    if (kind == "nofolder") {
        Medium m;
        m.id = QByteArray::fromHex("aabbccddeeff001122334455");
        m.size[0] = 1000;
        engine->PlayIn(dir.filePath("missing/folder"), m);
    } else {
        if (kind == "garbage") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(VeskBuilder::Payload(200000, 7));
        } else if (kind == "wav") {
            QVERIFY(ffmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "pcm_s16le", "-f", "wav"}));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(20)); // the format tag of the "fmt " chunk
            f.write(QByteArray::fromHex("3412"));
        } else if (kind == "qqqq") {
            QVERIFY(ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:duration=1", "-f", "lavfi", "-i",
                            "sine=duration=1", "-c:v", "libx264", "-c:a", "aac", "-f", "mp4"}));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll();
            QVERIFY(bytes.contains("avc1"));
            bytes.replace("avc1", "qqqq"); // a sample entry no decoder knows
            QVERIFY(f.seek(0));
            f.write(bytes);
        } else if (kind == "mute") {
            QVERIFY(ffmpeg(
                {"-f", "lavfi", "-i", "testsrc2=size=64x48:duration=1", "-c:v", "libx264", "-f", "mp4"}));
        } else if (kind == "vmute") {
            VeskBuilder b;
            b.Video(2, VeskBuilder::Payload(100, 1));
            b.Video(1, VeskBuilder::Payload(100, 2));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(b.Build());
        }
        engine->Play(path);
    }
    QVERIFY(engine->Until([&] { return !engine->failures.empty(); }, 10000));
    QVERIFY2(codes.contains(engine->failures.front().code),
             qPrintable(QString::number(engine->failures.front().code)));
    QCOMPARE(engine->failures.size(), size_t(1));
    QVERIFY(engine->StopAndSettle());
}

void TstPlayback::audioFormatFollowsSettings_data() {
    QTest::addColumn<QString>("sample");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("mono");
    QTest::addColumn<QString>("ffmpeg");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::newRow("auto") << "Auto" << 0 << 0 << "s16" << int(QAudioFormat::SignedInt) << 16 << 2;
    QTest::newRow("int16 mono") << "Int16" << 0 << 1 << "s16" << int(QAudioFormat::SignedInt) << 16 << 1;
    QTest::newRow("int32 48k") << "Int32" << 48000 << 0 << "s32" << int(QAudioFormat::SignedInt) << 32 << 2;
    QTest::newRow("float") << "Float" << 22050 << 0 << "flt" << int(QAudioFormat::Float) << 32 << 2;
    QTest::newRow("uint8") << "UInt8" << 0 << 1 << "u8" << int(QAudioFormat::UnSignedInt) << 8 << 1;
    QTest::newRow("unknown name") << "Int64" << 0 << 0 << "s16" << int(QAudioFormat::SignedInt) << 16 << 2;
}

void TstPlayback::audioFormatFollowsSettings() {
    QFETCH(QString, sample);
    QFETCH(int, rate);
    QFETCH(int, mono);
    QFETCH(QString, ffmpeg);
    QFETCH(int, type);
    QFETCH(int, bits);
    QFETCH(int, channels);
    Configs& c = engine->Settings();
    c.SetSampleType(sample);
    c.arate = rate;
    c.amono = mono;
    c.SetAudioDevice("no such device");
    const QString preferred = Pactl({"get-default-sink"});
    QVERIFY(!preferred.isEmpty());
    const AudioChoice choice = ChooseAudio(2);
    QVERIFY(choice.own);
    QCOMPARE(choice.DeviceName(), preferred);
    QCOMPARE(choice.sampleFormat, ffmpeg);
    QCOMPARE(int(choice.format.sampleType()), type);
    QCOMPARE(choice.format.sampleSize(), bits);
    QCOMPARE(choice.format.channelCount(), channels);
    QCOMPARE(choice.format.sampleRate(), rate ? rate : SinkRate(preferred));
    QCOMPARE(choice.format.codec(), QString("audio/pcm"));
}

// A device named by the settings is chosen while it exists and left for the default once it is
// gone, without the setting changing in between.
void TstPlayback::namedDeviceIsFoundAndLostAgain() {
    const QString module = Pactl({"load-module", "module-null-sink", "sink_name=tarnelsecond"});
    QVERIFY(!module.isEmpty());
    const QString defaultName = Pactl({"get-default-sink"});
    QVERIFY(defaultName != "tarnelsecond");
    engine->Settings().SetAudioDevice("tarnelsecond");
    const bool found = DecoderRig::Until([] { return ChooseAudio(2).DeviceName() == "tarnelsecond"; }, 5000);
    Pactl({"unload-module", module});
    QVERIFY(found);
    QVERIFY(DecoderRig::Until([&] { return ChooseAudio(2).DeviceName() == defaultName; }, 5000));
    engine->Settings().SetAudioDevice("Default Output Device");
    QCOMPARE(ChooseAudio(2).DeviceName(), defaultName);
}

// The filters deliver what the device was opened with: 1 s of sound is rate x bytes per frame.
void TstPlayback::playsInTheChosenFormat() {
    DecoderRig& e = *engine;
    e.Settings().SetSampleType("Float");
    e.Settings().arate = 48000;
    e.Settings().amono = 1;
    e.Settings().SetAudioDevice("nullsink");
    e.Play(audio4);
    QVERIFY(e.UntilEnd(20000));
    QVERIFY(e.failures.empty());
    const double seconds = e.D().GetPlayer()->Written() / (48000.0 * 4);
    QVERIFY2(seconds > 3.5 && seconds <= 4.1, qPrintable(QString::number(seconds)));
}

// Choosing the device and playing leave no connection to the sound server open once the run has
// ended: a connection kept for the life of the process must be torn down at exit, where Qt's own
// device list does it unsafely and now and then aborts the process.
void TstPlayback::noServerConnectionOutlivesARun() {
    DecoderRig& e = *engine;
    e.Settings().SetAudioDevice("nullsink");
    e.Play(audio4);
    QVERIFY(DecoderRig::Until([&] { return e.D().GetPlayer()->Written() > 0; }, 10000));
    const QString ours = QString("application.process.id = \"%1\"").arg(QCoreApplication::applicationPid());
    QVERIFY(Pactl({"list", "clients"}).contains(ours)); // the run's own stream
    QVERIFY(e.StopAndSettle());
    QVERIFY(DecoderRig::Until([&] { return !Pactl({"list", "clients"}).contains(ours); }, 5000));
}

QTEST_GUILESS_MAIN(TstPlayback)
#include "tst_playback.moc"
