// Playback while the file arrives more slowly than it plays, paced by the real sound output, and
// the command-line player fetching from the simulator.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "Rig.h"
#include "base/Configs.h"
#include "platform/PulseSinks.h"
#include "playback/Downloader.h"
#include "support/MediaFixtures.h"
#include "support/Timing.h"

// Plays one generated medium while it is still being fetched, first through an in-process player
// and then through the player's command line. The first function to run makes the medium and
// measures its size and average byte rate; the later tests share these and derive their throttles
// from them, so that delivery is slower or faster than playback by a known ratio. A run counts as
// good when playback ends without failure and the fetched file hashes the same as the source. The
// last test checks that out-of-range declared sizes are turned down, without any simulator.
class TstProgressivePlay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void slowDeliveryPlaysAndKeepsTheFile_data();
    void slowDeliveryPlaysAndKeepsTheFile();
    void commandLineFetchesWhilePlaying();
    void commandLineRefusesSizesBeyond32Bits_data();
    void commandLineRefusesSizesBeyond32Bits();

private:
    QTemporaryDir dir;
    QProcess keepAlive;
    QString source;
    int size = 0;
    int bitrate = 0; // bytes per second of the medium
};

// A failed check here returns at once, leaving size and bitrate at 0. A sound server with at least
// one sink is required, because these runs are timed by real output.
void TstProgressivePlay::initTestCase() {
    QVERIFY(dir.isValid());
    const std::optional<PulseSinks> server = ListPulseSinks(timing::Scaled(2000));
    QVERIFY(server && !server->sinks.isEmpty());
    // An idle null sink runs ahead of the wall clock; a quiet low-latency stream keeps it in step.
    keepAlive.start(QStringLiteral("pacat"), {"--latency-msec=20", "--raw", "/dev/zero"});
    QVERIFY(keepAlive.waitForStarted(timing::Scaled(30000)));
    const fixtures::Source s = fixtures::Grainy(8);
    const fixtures::Fixture f = fixtures::MakeFixture(dir.path(), s);
    QVERIFY2(f.Ok(), qPrintable(f.error));
    source = f.vesk;
    size = static_cast<int>(QFileInfo(source).size());
    // Integer division drops the remainder, and the result is an average over the whole medium, so
    // single stretches may need more or less.
    bitrate = size / s.seconds;
    // The cushion is a MiB; the file must be several of them for the reader to catch up mid-file.
    QVERIFY2(size > 2 * 1048576 + 600000, qPrintable(QString::number(size)));
}

// The stream reads an endless device and would not stop by itself. Waiting after the kill lets the
// process end before its QProcess member is destroyed.
void TstProgressivePlay::cleanupTestCase() {
    keepAlive.kill();
    keepAlive.waitForFinished(timing::Scaled(30000));
}

void TstProgressivePlay::slowDeliveryPlaysAndKeepsTheFile_data() {
    QTest::addColumn<bool>("drops");
    QTest::newRow("steady") << false;
    QTest::newRow("connection dropped every 300 kB") << true;
}

void TstProgressivePlay::slowDeliveryPlaysAndKeepsTheFile() {
    QFETCH(bool, drops);
    Rig rig;
    QVERIFY2(rig.Ok(), qPrintable(rig.Problem()));
    QVERIFY(rig.Publish(source));
    // Two thirds of the playing rate: eight seconds of medium take about twelve to arrive, so the
    // reader must run out of data on the way.
    const int throttle = bitrate * 2 / 3;
    rig.Script(QStringLiteral("{'rules': [{'host': 'dl', 'throttle': %1%2}]}")
                   .arg(throttle)
                   .arg(drops ? QStringLiteral(", 'drop_after': 300000") : QString())
                   .toUtf8());
    rig.Play(3, size, false);
    QVERIFY(rig.UntilEnd(120000));
    QVERIFY(rig.failures.empty());
    QVERIFY(rig.StopAndSettle());

    QVERIFY(!rig.pictures.empty());
    // The first picture has to appear before the download is complete; otherwise the run would
    // show nothing about playing during the fetch.
    QVERIFY2(rig.writtenAtFirstPicture < size, qPrintable(QString::number(rig.writtenAtFirstPicture)));
    // Caught up after the start: the reader waited again, with progress below 1.
    bool waitedLater = false;
    // Counting starts at the first picture, since the wait for the initial bytes would otherwise
    // satisfy the check by itself.
    for (size_t i = static_cast<size_t>(rig.loadsAtFirstPicture); i < rig.loads.size(); i++)
        waitedLater = waitedLater || rig.loads[i].fraction < 1;
    QVERIFY(waitedLater);
    QCOMPARE(FileHash(rig.LocalPath()), FileHash(source));

    const QVector<remote::Request> requests = rig.Delivery();
    if (drops) {
        // Every request continues where the dropped one stopped.
        QVERIFY(requests.size() >= size / 300000);
        // Offsets must match to the byte: request 0 asks from 0, request 1 from 300000, request 2
        // from 600000. A lost or repeated byte at a drop would shift them.
        for (int i = 0; i < requests.size(); i++)
            QCOMPARE(requests[i].Query(QStringLiteral("bytes")), QString::number(300000 * i));
    } else {
        // Slowness alone must not cause a retry: the single answer lasts for the whole file.
        QCOMPARE(requests.size(), 1);
    }
}

void TstProgressivePlay::commandLineFetchesWhilePlaying() {
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString root = work.filePath(QStringLiteral("root"));
    // The folders below the root mirror the path that the player requests: two levels, then the
    // medium's file.
    const QString media = QStringLiteral("%1/%2/%3").arg(root, Rig::kLid, Rig::kCid);
    QVERIFY(QDir().mkpath(media));
    QVERIFY(QFile::copy(source, QStringLiteral("%1/%2.vesk").arg(media, Rig::kMid)));
    const QString script = work.filePath(QStringLiteral("script.json"));
    {
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(
            QStringLiteral("{\"rules\": [{\"host\": \"dl\", \"throttle\": %1}]}").arg(bitrate * 2).toUtf8());
    }
    const QString edition = work.filePath(QStringLiteral("edition.ini"));
    QProcess sim;
    // Port 0 lets the system choose a free port, so the player learns where to connect from the
    // edition file written here.
    sim.start(fixtures::Tool(QStringLiteral("tarnel-remote")),
              {"--port", "0", "--root", root, "--script", script, "--write-edition", edition, "--certs",
               work.filePath(QStringLiteral("certs"))});
    QVERIFY(sim.waitForStarted(timing::Scaled(30000)));
    // Runs on every way out, including a failed check. It is declared after the work folder, so
    // the simulator is stopped before that folder is removed.
    const auto stopSim = qScopeGuard([&] {
        sim.terminate();
        if (!sim.waitForFinished(timing::Scaled(5000)))
            sim.kill();
    });
    QByteArray out;
    QVERIFY(Rig::Until(
        [&] {
            // Each read empties the process's buffer, so the output is gathered; the awaited text
            // may arrive split over two reads.
            out += sim.readAllStandardOutput();
            return out.contains("ca ") && QFileInfo(edition).isFile();
        },
        30000));

    QProcess play;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARNEL_EDITION"), edition);
    play.setProcessEnvironment(env);
    const QString folder = work.filePath(QStringLiteral("course"));
    // Mask 18 has bits 1 and 4 set, which selects servers 1 and 4.
    play.start(fixtures::Tool(QStringLiteral("tarnel-play")),
               {"--remote", QStringLiteral("%1/%2/%3").arg(Rig::kLid, Rig::kCid, Rig::kMid), "--mask", "18",
                "--declared", QString::number(size), "--folder", folder, "--pcache", "1", "--null-audio"});
    QVERIFY(play.waitForStarted(timing::Scaled(30000)));
    QVERIFY(Rig::Until([&] { return play.state() == QProcess::NotRunning; }, 120000));
    const QString lines = QString::fromUtf8(play.readAllStandardOutput());
    QVERIFY2(play.exitStatus() == QProcess::NormalExit && play.exitCode() == 0,
             qPrintable(lines + play.readAllStandardError()));
    // A fraction below 1 with nothing after the space is a plain wait, without an error text. The
    // multiline option lets the anchors match at each line of the output.
    QVERIFY2(lines.contains(QRegularExpression(QStringLiteral("^loading 0\\.\\d+ $"),
                                               QRegularExpression::MultilineOption)),
             qPrintable(lines));
    QVERIFY2(lines.contains(QLatin1String("first-paint")), qPrintable(lines));
    QVERIFY2(lines.contains(QStringLiteral("file-bytes %1").arg(size)), qPrintable(lines));
    QCOMPARE(FileHash(QStringLiteral("%1/%2.vesk").arg(folder, Rig::kMid)), FileHash(source));
}

// The sizes are strings because the first two do not fit an int: 2147483648 is one above the
// largest, and 4294967296 keeps only zero bits when cut to 32, which would pass a range check made
// after the conversion.
void TstProgressivePlay::commandLineRefusesSizesBeyond32Bits_data() {
    QTest::addColumn<QString>("declared");
    QTest::newRow("2^31") << QStringLiteral("2147483648");
    QTest::newRow("4 GiB wraps to 0 in 32 bits") << QStringLiteral("4294967296");
    QTest::newRow("negative") << QStringLiteral("-1");
}

void TstProgressivePlay::commandLineRefusesSizesBeyond32Bits() {
    QFETCH(QString, declared);
    const fixtures::RunResult r =
        fixtures::Run(fixtures::Tool(QStringLiteral("tarnel-play")),
                      {"--remote", QStringLiteral("%1/%2/%3").arg(Rig::kLid, Rig::kCid, Rig::kMid),
                       "--declared", declared});
    QVERIFY(r.started);
    // The exit code alone could come from another complaint, so the message must also name the
    // permitted range and repeat the refused value.
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(QLatin1String("0 to 2147483647")), qPrintable(r.err));
    QVERIFY2(r.err.contains(declared), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TstProgressivePlay)
#include "tst_progressive_play.moc"
