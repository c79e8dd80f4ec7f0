// The background downloader on its own thread, fetching from the simulator's delivery hosts on
// loopback: the requests it sends, its retries, redirects and restarts, and its reports.
#include <memory>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDevice>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include "base/Edition.h"
#include "downloads/SDownloader.h"
#include "support/Files.h"
#include "support/Memory.h"
#include "support/SimWorld.h"
#include "support/Timing.h"
#include "tools/tarnel-remote/Simulator.h"

using files::ReadAll;
using timing::Scaled;

namespace {

const char* const kLid = "5e1d0c0ffee0000000000001";
const char* const kCid = "5e1d0c0ffee0000000000002";
const char* const kName = "5e1d0c0ffee00000000000a1.vesk";
constexpr int kSize = 300 * 1024;
// What the process may grow by while the downloader goes through answers it refuses: far below
// what an answer read on at loopback speed brings in a single pause.
constexpr qint64 kFlatKb = 48 * 1024;

struct Report {
    int entry;
    double progress;
    int code;
    int detail;
};

QByteArray Hash(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

class TstSDownloader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void completeFileMakesNoRequest_data();
    void completeFileMakesNoRequest();
    void emptyFileIsFetchedWhole();
    void partialFileResumesFromItsLength();
    void failuresRetryAlternatingTheScheme();
    void redirectNamesTheHost();
    void status400StartsTheFileAgain();
    void refusedStatusesEndTheFile_data();
    void refusedStatusesEndTheFile();
    void answerOfAnotherLengthIsNotTheRest_data();
    void answerOfAnotherLengthIsNotTheRest();
    void answerLongerThanTheFileIsNeverWritten();
    void repeatedAnswersWaitBeforeTheNextTry_data();
    void repeatedAnswersWaitBeforeTheNextTry();
    void refusedAnswersAreLetGoAtOnce_data();
    void refusedAnswersAreLetGoAtOnce();
    void failingServerIsPacedNotFlooded_data();
    void failingServerIsPacedNotFlooded();
    void partialAnswerMustStartWhereTheFileEnds_data();
    void partialAnswerMustStartWhereTheFileEnds();
    void tricklingServerEndsItsAttempt_data();
    void tricklingServerEndsItsAttempt();
    void linkInPlaceOfTheFileIsLeftAlone();
    void unopenableFileFails();
    void negativeSizeIsRefused();
    void stopDuringTheRetryPauseEndsPromptly();
    void stopWithWaitReturnsOnceTheFileIsLetGo();
    void notEnoughSpaceFails();
    void writeFailureEndsTheFileOnlyWhenStopped();
    void realPauseBeforeARetry();

private:
    void Start(const QString& path, int size, int entry = 7);
    bool UntilFinal(int ms = 20000);
    const Report* Final() const;
    QVector<remote::Request> Delivery() const;
    void Script(const QByteArray& json);
    QString Local() const { return folder.filePath(kName); }

    SimWorld net;
    QTemporaryDir folder;
    std::unique_ptr<SDownloader> d;
    QByteArray served;
    QVector<Report> reports;
};

void TstSDownloader::initTestCase() {
    QVERIFY(folder.isValid());
    const QString problem = net.Start();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    served.resize(kSize);
    QRandomGenerator gen(32);
    for (char& c : served)
        c = static_cast<char>(gen.generate());
    const QString dir = net.Served(kLid, kCid);
    QVERIFY(QDir(dir).exists());
    QVERIFY(files::WriteAll(dir + QLatin1Char('/') + kName, served));
}

void TstSDownloader::init() {
    QFile::remove(Local());
    reports.clear();
    net.sim->ClearRequests();
    net.sim->SetScript(remote::Script());
    d = std::make_unique<SDownloader>();
    d->Configure(net.edition);
    d->SetRetryPause(200);
    connect(d.get(), &SDownloader::Reported, this, [this](int entry, double progress, int code, int detail) {
        reports.append({entry, progress, code, detail});
    });
}

void TstSDownloader::cleanup() {
    d->Stop(true);
    d.reset();
}

void TstSDownloader::Start(const QString& path, int size, int entry) {
    const QString url = QStringLiteral("http%1://dl%2.") + net.edition.cdnDomain +
                        QStringLiteral("/%1/%2/%3").arg(kLid, kCid, kName);
    d->Start(url, path, size, entry);
}

bool TstSDownloader::UntilFinal(int ms) {
    return QTest::qWaitFor([this] { return Final() != nullptr; }, Scaled(ms));
}

// The report that ends the file: the one with a code, or the lone report of a file found complete.
const Report* TstSDownloader::Final() const {
    for (int i = reports.size() - 1; i >= 0; --i)
        if (reports[i].code != 0)
            return &reports[i];
    return reports.size() == 1 && reports[0].progress >= 1 ? &reports[0] : nullptr;
}

QVector<remote::Request> TstSDownloader::Delivery() const {
    QVector<remote::Request> out;
    // The fetches themselves; an https one is also recorded as the CONNECT that opened its tunnel.
    for (const remote::Request& r : net.sim->Requests())
        if (r.role == remote::Role::Delivery && r.method == QLatin1String("GET"))
            out.append(r);
    return out;
}

void TstSDownloader::Script(const QByteArray& json) {
    const QString error = net.Script(json);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TstSDownloader::completeFileMakesNoRequest_data() {
    QTest::addColumn<int>("length");
    QTest::newRow("exactly the size") << kSize;
    QTest::newRow("longer than the size") << kSize + 10;
}

void TstSDownloader::completeFileMakesNoRequest() {
    QFETCH(int, length);
    QVERIFY(files::WriteAll(Local(), served + QByteArray(length - kSize, 'x')));
    Start(Local(), kSize);
    QVERIFY(UntilFinal());
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports[0].entry, 7);
    QCOMPARE(reports[0].progress, 1.0);
    QCOMPARE(reports[0].code, 0);
    QVERIFY(!d->Busy());
    QTest::qWait(200);
    QVERIFY(Delivery().isEmpty());
    QCOMPARE(QFileInfo(Local()).size(), qint64(length)); // left as it was
}

void TstSDownloader::emptyFileIsFetchedWhole() {
    Start(Local(), kSize);
    QVERIFY(UntilFinal());
    const QVector<remote::Request> got = Delivery();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].scheme, QString("http"));
    QCOMPARE(got[0].hostNumber, 0);
    QCOMPARE(got[0].path, QString("/%1/%2/%3").arg(kLid, kCid, kName));
    QCOMPARE(got[0].query, QString("r=0&f=3&v=32&bytes=0"));
    QVERIFY(!got[0].headers.contains("range"));
    QCOMPARE(Hash(ReadAll(Local())), Hash(served));
    // The first report is the current percentage; progress only grows; the last ends the file.
    QCOMPARE(reports.first().progress, 0.0);
    for (int i = 1; i < reports.size(); ++i)
        QVERIFY(reports[i].progress >= reports[i - 1].progress);
    QCOMPARE(reports.last().progress, 1.0);
    QCOMPARE(reports.last().code, int(SDownloader::Ended));
    QVERIFY(!d->Busy());
}

void TstSDownloader::partialFileResumesFromItsLength() {
    const int have = kSize / 2;
    QVERIFY(files::WriteAll(Local(), served.left(have)));
    Start(Local(), kSize);
    QVERIFY(UntilFinal());
    QCOMPARE(reports.first().progress, 0.5);
    QCOMPARE(reports.first().code, 0);
    QCOMPARE(Delivery().value(0).Query("bytes"), QString::number(have));
    QCOMPARE(Hash(ReadAll(Local())), Hash(served));
}

// A connection that drops after some bytes: the next try waits, counts up r and alternates
// between plain http (even r) and https (odd r), each from what is on disk by then.
void TstSDownloader::failuresRetryAlternatingTheScheme() {
    Script("{'rules': [{'host': 'dl0', 'drop_after': 40000, 'count': 3}]}");
    Start(Local(), kSize);
    QVERIFY(UntilFinal(60000));
    const QVector<remote::Request> got = Delivery();
    QCOMPARE(got.size(), 4);
    const QStringList schemes{"http", "https", "http", "https"};
    for (int i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].scheme, schemes[i]);
        QCOMPARE(got[i].hostNumber, 0);
        QCOMPARE(got[i].Query("r"), QString::number(i));
        QCOMPARE(got[i].Query("bytes"), QString::number(40000 * i));
    }
    QCOMPARE(Hash(ReadAll(Local())), Hash(served));
    QCOMPARE(Final()->code, int(SDownloader::Ended));
}

void TstSDownloader::redirectNamesTheHost() {
    Script("{'rules': [{'host': 'dl0', 'status': 302, 'count': 1}, {'host': 'dl2', 'drop_after': 1000, "
           "'count': 1}]}");
    Start(Local(), kSize);
    QVERIFY(UntilFinal(30000));
    const QVector<remote::Request> got = Delivery();
    QCOMPARE(got.size(), 3);
    QCOMPARE(got[1].hostNumber, 2);
    QCOMPARE(got[1].Query("r"), QString("0"));
    // The retry after the host named by the redirect stays on that host.
    QCOMPARE(got[2].hostNumber, 2);
    QCOMPARE(got[2].Query("r"), QString("1"));
    QCOMPARE(Hash(ReadAll(Local())), Hash(served));
}

void TstSDownloader::status400StartsTheFileAgain() {
    QVERIFY(files::WriteAll(Local(), QByteArray(5000, 'g'))); // what is on disk is not the server's file
    Script("{'rules': [{'host': 'dl0', 'status': 400, 'count': 1}]}");
    Start(Local(), kSize);
    QVERIFY(UntilFinal(30000));
    const QVector<remote::Request> got = Delivery();
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0].query, QString("r=0&f=3&v=32&bytes=5000"));
    QCOMPARE(got[1].query, QString("r=0&f=0&v=32&bytes=0"));
    QCOMPARE(got[1].hostNumber, 0);
    QCOMPARE(Hash(ReadAll(Local())), Hash(served));
}

void TstSDownloader::refusedStatusesEndTheFile_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("401") << 401;
    QTest::newRow("499 refused") << 499;
    QTest::newRow("503") << 503;
}

void TstSDownloader::refusedStatusesEndTheFile() {
    QFETCH(int, status);
    QVERIFY(files::WriteAll(Local(), served.left(kSize / 4)));
    Script(QStringLiteral("{'rules': [{'host': 'dl0', 'status': %1}]}").arg(status).toUtf8());
    Start(Local(), kSize);
    QVERIFY(UntilFinal());
    QCOMPARE(Delivery().size(), 1);
    QCOMPARE(Final()->code, status);
    QCOMPARE(Final()->progress, 0.25);
    QCOMPARE(QFileInfo(Local()).size(), qint64(kSize / 4));
    QVERIFY(!d->Busy());
}

void TstSDownloader::answerOfAnotherLengthIsNotTheRest_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("own"); // what is on disk is the start of the served file
    QTest::addColumn<int>("requests");
    // A caching proxy that drops the query sends the whole file: it is the file, written anew over
    // what is on disk, even where that is not the file's own start.
    QTest::newRow("the whole file") << QByteArray("{'rules': [{'host': 'dl0', 'whole': true, 'count': 1}]}")
                                    << false << 1;
    // A short text with a good status is not the rest: nothing of it lands, the next try fetches.
    QTest::newRow("a text instead of the rest")
        << QByteArray("{'rules': [{'host': 'dl0', 'status': 200, 'count': 1}]}") << true << 2;
}

// A continued fetch answered with something other than the rest of the file: whatever it was, the
// file ends byte for byte the served one, and never counts as failed on the way.
void TstSDownloader::answerOfAnotherLengthIsNotTheRest() {
    QFETCH(QByteArray, script);
    QFETCH(bool, own);
    QFETCH(int, requests);
    QVERIFY(files::WriteAll(Local(), own ? served.left(1000) : QByteArray(1000, 'g')));
    Script(script);
    Start(Local(), kSize);
    QVERIFY(UntilFinal());
    QCOMPARE(Final()->code, int(SDownloader::Ended));
    QCOMPARE(Final()->progress, 1.0);
    QCOMPARE(Hash(ReadAll(Local())), Hash(served));
    const QVector<remote::Request> got = Delivery();
    QCOMPARE(got.size(), requests);
    for (const remote::Request& r : got)
        QCOMPARE(r.Query("bytes"), QString("1000"));
}

// A first fetch is held to the declared size as well: an answer longer than the file declares
// writes nothing and is tried again, never ending the file for good.
void TstSDownloader::answerLongerThanTheFileIsNeverWritten() {
    const int declared = kSize / 2;
    Start(Local(), declared);
    QVERIFY(QTest::qWaitFor([this] { return Delivery().size() >= 3 || Final(); }, Scaled(20000)));
    QCOMPARE(QFileInfo(Local()).size(), qint64(0));
    QVERIFY(Final() == nullptr);
    d->Stop(true);
    QVERIFY(UntilFinal());
    QCOMPARE(Final()->code, int(SDownloader::Ended));
    QCOMPARE(QFileInfo(Local()).size(), qint64(0));
    for (const remote::Request& r : Delivery())
        QCOMPARE(r.Query("bytes"), QString("0"));
}

void TstSDownloader::repeatedAnswersWaitBeforeTheNextTry_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("size");    // declared
    QTest::addColumn<int>("at_once"); // requests before the first pause
    QTest::newRow("a redirect every time")
        << QByteArray("{'rules': [{'host': 'dl', 'status': 303}]}") << kSize << 2;
    // The server's file is shorter than declared: asked for the rest, it answers 200 with nothing.
    QTest::newRow("an empty answer") << QByteArray("{}") << kSize + 1000 << 1;
}

// Answers that are neither data nor a failure of the network: the downloader still pauses before it
// asks again, instead of asking without end as fast as the server answers.
void TstSDownloader::repeatedAnswersWaitBeforeTheNextTry() {
    QFETCH(QByteArray, script);
    QFETCH(int, size);
    QFETCH(int, at_once);
    if (size > kSize)
        QVERIFY(files::WriteAll(Local(), served));
    d->SetRetryPause(2000);
    Script(script);
    Start(Local(), size);
    QVERIFY(QTest::qWaitFor([&] { return Delivery().size() >= at_once; }, Scaled(10000)));
    QTest::qWait(500); // well inside the pause
    QCOMPARE(Delivery().size(), at_once);
    QVERIFY(Final() == nullptr);
    QVERIFY(d->Busy());
    // After the pause it does ask again.
    QVERIFY(QTest::qWaitFor([&] { return Delivery().size() > at_once; }, Scaled(20000)));
    QVERIFY(Final() == nullptr);
    d->Stop(true);
    QVERIFY(UntilFinal());
    QCOMPARE(Final()->code, int(SDownloader::Ended));
}

void TstSDownloader::refusedAnswersAreLetGoAtOnce_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::newRow("an absurd length") << QByteArray("{'rules': [{'host': 'dl', 'length': 99999999999999, "
                                                    "'endless': true}]}");
    QTest::newRow("a body without end") << QByteArray("{'rules': [{'host': 'dl', 'endless': true}]}");
    QTest::newRow("a refusal without end")
        << QByteArray("{'rules': [{'host': 'dl', 'status': 400, 'endless': true}]}");
}

// Answers that are refused while they still pour in: each is let go at once, so nothing goes on
// reading them while the next try waits, and the process stays the size it was.
void TstSDownloader::refusedAnswersAreLetGoAtOnce() {
    QFETCH(QByteArray, script);
    d->SetRetryPause(300);
    Script(script);
    if (!memory::ResetPeak())
        QSKIP("the kernel does not reset the peak resident size here");
    const qint64 before = memory::PeakKb();
    QVERIFY(before > 0);
    Start(Local(), kSize);
    // Events run without the test library's naps between them, so the simulator sends at full speed.
    QVERIFY(timing::Until([this] { return Delivery().size() >= 5 || Final(); }, 30000));
    const qint64 grown = memory::PeakKb() - before;
    qInfo("grew by %lld KiB over %d answers", grown, int(Delivery().size()));
    QVERIFY(Final() == nullptr);
    d->Stop(true);
    QVERIFY(UntilFinal());
    QVERIFY(served.startsWith(ReadAll(Local())));
    if (!memory::Telling())
        QSKIP("a sanitizer's build: the process's size says little here");
    QVERIFY2(grown < kFlatKb, qPrintable(QStringLiteral("grew by %1 KiB").arg(grown)));
}

void TstSDownloader::failingServerIsPacedNotFlooded_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("at_once"); // requests before the first pause
    // The server's file changed, says every answer: the file is emptied and asked for anew.
    QTest::newRow("400 every time") << QByteArray("{'rules': [{'host': 'dl', 'status': 400}]}") << 2;
    QTest::newRow("a wrong range every time")
        << QByteArray("{'rules': [{'host': 'dl', 'partial': true, 'range_shift': 4096}]}") << 1;
    QTest::newRow("a redirect every time") << QByteArray("{'rules': [{'host': 'dl', 'status': 303}]}") << 2;
}

// A server that fails every request: the first failure is tried again at once where that is the
// rule, every further one only after the pause, however fast the server answers.
void TstSDownloader::failingServerIsPacedNotFlooded() {
    QFETCH(QByteArray, script);
    QFETCH(int, at_once);
    constexpr int pause = 500;
    d->SetRetryPause(pause);
    QVERIFY(files::WriteAll(Local(), served.left(kSize / 2)));
    Script(script);
    QElapsedTimer clock;
    clock.start();
    Start(Local(), kSize);
    QTest::qWait(3000);
    const int requests = Delivery().size();
    const qint64 elapsed = clock.elapsed();
    d->Stop(true);
    QVERIFY(UntilFinal());
    QCOMPARE(Final()->code, int(SDownloader::Ended));
    // One more than the pauses allow: a request may be on its way as the count is taken.
    const int most = at_once + static_cast<int>(elapsed / pause) + 1;
    qInfo("%d requests in %lld ms, at most %d", requests, elapsed, most);
    QVERIFY2(requests >= at_once + 1 && requests <= most,
             qPrintable(QStringLiteral("%1 requests in %2 ms").arg(requests).arg(elapsed)));
    QVERIFY(served.startsWith(ReadAll(Local())));
}

void TstSDownloader::partialAnswerMustStartWhereTheFileEnds_data() {
    QTest::addColumn<int>("shift"); // of the answer's range from the byte asked for
    QTest::newRow("the asked range") << 0;
    QTest::newRow("a range that starts before") << -1000;
    QTest::newRow("a range that starts after") << 1000;
}

// A 206 is the rest of the file only when its range starts where the file ends; any other range
// writes nothing, and the file stays what it was, byte for byte.
void TstSDownloader::partialAnswerMustStartWhereTheFileEnds() {
    QFETCH(int, shift);
    const int have = kSize / 3;
    QVERIFY(files::WriteAll(Local(), served.left(have)));
    Script(QStringLiteral("{'rules': [{'host': 'dl', 'partial': true, 'range_shift': %1}]}")
               .arg(shift)
               .toUtf8());
    Start(Local(), kSize);
    if (shift == 0) {
        QVERIFY(UntilFinal());
        QCOMPARE(Final()->code, int(SDownloader::Ended));
        QCOMPARE(Hash(ReadAll(Local())), Hash(served));
        QCOMPARE(Delivery().size(), 1);
        return;
    }
    QVERIFY(QTest::qWaitFor([this] { return Delivery().size() >= 3 || Final(); }, Scaled(20000)));
    QVERIFY(Final() == nullptr);
    d->Stop(true);
    QVERIFY(UntilFinal());
    QCOMPARE(Final()->code, int(SDownloader::Ended));
    QCOMPARE(Hash(ReadAll(Local())), Hash(served.left(have)));
    for (const remote::Request& r : Delivery())
        QCOMPARE(r.Query("bytes"), QString::number(have));
}

void TstSDownloader::tricklingServerEndsItsAttempt_data() {
    QTest::addColumn<int>("throttle"); // bytes per second of the first answer
    QTest::addColumn<int>("requests");
    // The window is a second here: 1 KiB a second is the least a transfer must move.
    QTest::newRow("slower than the least") << 200 << 2;
    QTest::newRow("faster than the least") << 3000 << 1;
}

// A server that trickles its answer keeps Qt's time-out from ever running out; below the least
// rate the attempt ends all the same, and the next try fetches the rest.
void TstSDownloader::tricklingServerEndsItsAttempt() {
    QFETCH(int, throttle);
    QFETCH(int, requests);
    d->SetRateWindow(1000);
    const int have = kSize - 6000;
    QVERIFY(files::WriteAll(Local(), served.left(have)));
    Script(QStringLiteral("{'rules': [{'host': 'dl0', 'throttle': %1, 'count': 1}]}").arg(throttle).toUtf8());
    Start(Local(), kSize);
    QVERIFY(UntilFinal(20000));
    QCOMPARE(Final()->code, int(SDownloader::Ended));
    QCOMPARE(Hash(ReadAll(Local())), Hash(served));
    const QVector<remote::Request> got = Delivery();
    QCOMPARE(got.size(), requests);
    // What the trickle brought stays: the next try asks for what comes after it.
    if (requests > 1)
        QVERIFY(got[1].Query("bytes").toInt() > have);
}

// A symbolic link in place of the queued file, pointing outside the course: the downloader refuses
// to open it, asks for nothing, and the file it points at keeps its bytes, also with a server whose
// answer would empty the file.
void TstSDownloader::linkInPlaceOfTheFileIsLeftAlone() {
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString outside = elsewhere.filePath(QStringLiteral("notes.txt"));
    const QByteArray mine = served.left(5000);
    QVERIFY(files::WriteAll(outside, mine));
    QVERIFY(QFile::link(outside, Local()));
    Script("{'rules': [{'host': 'dl0', 'status': 400}]}");
    Start(Local(), kSize);
    QVERIFY(UntilFinal());
    QCOMPARE(Final()->code, int(SDownloader::OpenFailed));
    QCOMPARE(Final()->detail, int(QFileDevice::OpenError));
    QCOMPARE(ReadAll(outside), mine);
    QVERIFY(QFileInfo(Local()).isSymLink());
    QTest::qWait(200);
    QVERIFY(Delivery().isEmpty());
}

void TstSDownloader::unopenableFileFails() {
    Start(folder.filePath(QStringLiteral("no such folder/") + kName), kSize);
    QVERIFY(UntilFinal());
    QCOMPARE(Final()->code, int(SDownloader::OpenFailed));
    QCOMPARE(Final()->detail, int(QFileDevice::OpenError));
    QCOMPARE(Final()->progress, 0.0);
    QVERIFY(Delivery().isEmpty());
}

void TstSDownloader::negativeSizeIsRefused() {
    Start(Local(), -5);
    QVERIFY(UntilFinal());
    QVERIFY(Final()->code > 0);
    QVERIFY(Final()->progress < 1);
    QVERIFY(!QFile::exists(Local()));
    QVERIFY(Delivery().isEmpty());
}

void TstSDownloader::stopDuringTheRetryPauseEndsPromptly() {
    d->SetRetryPause(60000);
    Script("{'rules': [{'host': 'dl0', 'drop_after': 1000}]}");
    Start(Local(), kSize);
    QVERIFY(QTest::qWaitFor([this] { return Delivery().size() == 1; }, Scaled(10000)));
    QTest::qWait(300); // inside the pause by now
    QElapsedTimer clock;
    clock.start();
    d->Stop(false);
    QVERIFY(UntilFinal(10000));
    // Far sooner than the minute the pause would have lasted.
    QVERIFY2(clock.elapsed() < Scaled(5000), qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(Final()->code, int(SDownloader::Ended));
    QCOMPARE(Delivery().size(), 1);
    QVERIFY(!d->Busy());
}

// Playback of the file being fetched waits for it: once Stop(true) returns, the downloader no
// longer has the file open, and what it wrote is on disk.
void TstSDownloader::stopWithWaitReturnsOnceTheFileIsLetGo() {
    Script("{'rules': [{'host': 'dl0', 'throttle': 50000}]}");
    Start(Local(), kSize);
    QVERIFY(QTest::qWaitFor([this] { return reports.size() >= 3; }, Scaled(10000)));
    d->Stop(true);
    QVERIFY(!d->Busy());
    const qint64 length = QFileInfo(Local()).size();
    QVERIFY(length > 0 && length < kSize);
    QTest::qWait(300);
    QCOMPARE(QFileInfo(Local()).size(), length);
    QVERIFY(UntilFinal());
    QCOMPARE(Final()->code, int(SDownloader::Ended));
    QCOMPARE(ReadAll(Local()), served.left(static_cast<int>(length)));
}

void TstSDownloader::notEnoughSpaceFails() {
    const files::SmallDisk mount(256);
    if (!mount.Ok())
        QSKIP(qPrintable(mount.Error()));
    const QString path = QDir(mount.Path()).filePath(kName);
    Start(path, kSize);
    QVERIFY(UntilFinal());
    QCOMPARE(Final()->code, int(SDownloader::NoSpace));
    QVERIFY(Delivery().isEmpty());
}

// The disk fills up while the file arrives: the downloader keeps trying while it runs, and the
// failed write is what the final report carries once it is stopped.
void TstSDownloader::writeFailureEndsTheFileOnlyWhenStopped() {
    const files::SmallDisk mount(512);
    if (!mount.Ok())
        QSKIP(qPrintable(mount.Error()));
    Script("{'rules': [{'host': 'dl0', 'throttle': 60000}]}");
    const QString path = QDir(mount.Path()).filePath(kName);
    Start(path, kSize);
    QVERIFY(QTest::qWaitFor([this] { return reports.size() >= 2; }, Scaled(10000)));
    // Whatever room is left goes to another file.
    QFile filler(QDir(mount.Path()).filePath(QStringLiteral("filler")));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    QVERIFY(QTest::qWaitFor([this] { return Delivery().size() >= 3; }, Scaled(20000)));
    QVERIFY(Final() == nullptr);
    QVERIFY(d->Busy());
    d->Stop(false);
    QVERIFY(UntilFinal());
    QCOMPARE(Final()->code, int(SDownloader::WriteFailed));
    QVERIFY(Final()->detail != 0);
    QVERIFY(Final()->progress < 1);
    QVERIFY(QFileInfo(path).size() < kSize);
}

// The one run of the real pause: the retry comes no sooner than 15 s after the failure.
void TstSDownloader::realPauseBeforeARetry() {
    d.reset();
    d = std::make_unique<SDownloader>();
    d->Configure(net.edition);
    connect(d.get(), &SDownloader::Reported, this, [this](int entry, double progress, int code, int detail) {
        reports.append({entry, progress, code, detail});
    });
    Script("{'rules': [{'host': 'dl0', 'drop_after': 1000, 'count': 1}]}");
    QElapsedTimer clock;
    clock.start();
    Start(Local(), kSize);
    QVERIFY(QTest::qWaitFor([this] { return Delivery().size() == 1; }, Scaled(10000)));
    const qint64 first = clock.elapsed();
    QVERIFY(UntilFinal(40000));
    QCOMPARE(Delivery().size(), 2);
    QVERIFY2(clock.elapsed() - first >= 14900, qPrintable(QString::number(clock.elapsed() - first)));
    QCOMPARE(Hash(ReadAll(Local())), Hash(served));
}

QTEST_GUILESS_MAIN(TstSDownloader)
#include "tst_sdownloader.moc"
