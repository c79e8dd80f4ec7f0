// The progressive media source against the simulated delivery network on loopback: request shape,
// status rules, the reader's waits and the free-space check. Sound goes nowhere (null output), so
// the reader catches up with the download as soon as it can.
#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "Rig.h"
#include "base/Configs.h"
#include "base/Failure.h"
#include "playback/Downloader.h"
#include "playback/Player.h"
#include "support/MediaFixtures.h"
#include "support/Memory.h"
#include "support/Timing.h"
#include "support/Volume.h"

namespace {

QSet<int> Hosts(const QVector<remote::Request>& requests, int from, int count) {
    QSet<int> hosts;
    for (int i = from; i < from + count && i < requests.size(); i++)
        hosts.insert(requests[i].hostNumber);
    return hosts;
}

QList<int> BytesOf(const QVector<remote::Request>& requests) {
    QList<int> bytes;
    for (const remote::Request& r : requests)
        bytes.append(r.Query(QStringLiteral("bytes")).toInt());
    return bytes;
}

bool Waiting(const Rig::Load& l) {
    return l.fraction < 1;
}

// The most requests a server failing every one can get in `ms` from a downloader with `servers`
// servers: the first failure is asked again at once, every further one after the pause of its
// round; one more may be on its way as they are counted.
int MostRequests(qint64 ms, int servers) {
    int requests = 2;
    for (qint64 waited = 0;; requests++) {
        waited += Downloader::PauseMs(requests / (2 * servers));
        if (waited > ms)
            break;
    }
    return requests + 1;
}

// What the process may grow by while the downloader goes through answers it refuses: far below
// what an answer read on at loopback speed brings in a single pause.
constexpr qint64 kFlatKb = 48 * 1024;

} // namespace

class TstProgressive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void serverList_data();
    void serverList();
    void pacing_data();
    void pacing();

    void completeFileMakesNoRequest();
    void partialFileResumesRoundByRound();
    void statuses_data();
    void statuses();
    void networkErrorsRetryAndTellWhy_data();
    void networkErrorsRetryAndTellWhy();
    void seekDuringWaitStartsTheWaitAnew();
    void cushion_data();
    void cushion();
    void negativeSizeIsRefused();
    void answerIgnoringBytesIsNotWritten();
    void answerLongerThanTheMediumIsNotWritten();
    void refusedAnswersAreLetGoAtOnce_data();
    void refusedAnswersAreLetGoAtOnce();
    void failingServerIsPacedNotFlooded();
    void partialAnswerMustStartWhereTheFileEnds_data();
    void partialAnswerMustStartWhereTheFileEnds();
    void tricklingServerEndsItsAttempt();
    void linkInPlaceOfTheMediumIsRefused();
    void diskFaults_data();
    void diskFaults();
    void freeSpace_data();
    void freeSpace();

private:
    QTemporaryDir dir;
    QString small, big; // sources on the delivery network
    QByteArray smallBytes, bigBytes;
    std::unique_ptr<Rig> rig;
};

void TstProgressive::initTestCase() {
    QVERIFY(dir.isValid());
    fixtures::Source s;
    s.seconds = 4;
    const fixtures::Fixture a = fixtures::MakeFixture(dir.path(), s);
    QVERIFY2(a.Ok(), qPrintable(a.error));
    // Grain defeats compression: several MiB in a few seconds, so waits for a MiB happen mid-file.
    const fixtures::Fixture b = fixtures::MakeFixture(dir.path(), fixtures::Grainy(8));
    QVERIFY2(b.Ok(), qPrintable(b.error));
    small = a.vesk;
    big = b.vesk;
    smallBytes = ReadAll(small);
    bigBytes = ReadAll(big);
    QVERIFY2(bigBytes.size() > 2 * 1048576 + 600000,
             qPrintable(QStringLiteral("the large medium has only %1 bytes").arg(bigBytes.size())));
    rig = std::make_unique<Rig>();
    QVERIFY2(rig->Ok(), qPrintable(rig->Problem()));
}

void TstProgressive::init() {
    rig->Clear();
    rig->SetFolder(QString());
    QFile::remove(rig->LocalPath());
    CONFS->pcache = 1;
}

void TstProgressive::cleanup() {
    QVERIFY(rig->StopAndSettle());
    rig->SetFolder(QString());
    rig->D().GetDownloader()->SetRateWindow(transfer::WindowMs);
}

// ---- the rules on their own ----

void TstProgressive::serverList_data() {
    QTest::addColumn<int>("mask");
    QTest::addColumn<QList<int>>("servers");
    QTest::addColumn<QList<int>>("hosts"); // host numbers of requests 0, 1, 2, ... in list order
    QTest::newRow("servers 1 and 4") << 18 << QList<int>{1, 4} << QList<int>{2, 8, 3, 9, 2, 8};
    QTest::newRow("one server alternates its names") << 1 << QList<int>{0} << QList<int>{0, 1, 0, 1};
    QTest::newRow("no server counts as server 0") << 0 << QList<int>{0} << QList<int>{0, 1};
    QTest::newRow("a negative mask too") << -7 << QList<int>{0} << QList<int>{0, 1};
    QTest::newRow("bits beyond 9 are no servers")
        << (1 << 10 | 1 << 9) << QList<int>{9} << QList<int>{18, 19};
    QTest::newRow("all ten") << 1023 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}
                             << QList<int>{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 1, 3};
}

void TstProgressive::serverList() {
    QFETCH(int, mask);
    QFETCH(QList<int>, servers);
    QFETCH(QList<int>, hosts);
    const QList<int> list = Downloader::Servers(mask);
    QCOMPARE(list, servers);
    for (int k = 0; k < hosts.size(); k++)
        QCOMPARE(Downloader::HostNumber(list, k), hosts[k]);
}

void TstProgressive::pacing_data() {
    QTest::addColumn<int>("attempt");
    QTest::addColumn<int>("servers");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("pause"); // before the next request, after this one failed
    // The pause follows the rounds completed once this attempt has been counted.
    QTest::newRow("first request of two servers") << 0 << 2 << 1000 << 100;
    QTest::newRow("last of the first round") << 3 << 2 << 1000 << 200;
    QTest::newRow("second round") << 4 << 2 << 2000 << 200;
    QTest::newRow("tenth round") << 19 << 1 << 10000 << 1000;
    QTest::newRow("capped") << 200 << 1 << 20000 << 1000;
}

void TstProgressive::pacing() {
    QFETCH(int, attempt);
    QFETCH(int, servers);
    QFETCH(int, timeout);
    QFETCH(int, pause);
    QCOMPARE(Downloader::TimeoutMs(attempt, servers), timeout);
    QCOMPARE(Downloader::PauseMs((attempt + 1) / (2 * servers)), pause);
}

// ---- through the delivery network ----

void TstProgressive::completeFileMakesNoRequest() {
    QVERIFY(rig->Publish(small));
    QVERIFY(rig->WriteLocal(smallBytes));
    rig->Play(3, smallBytes.size());
    QVERIFY(rig->UntilEnd(60000));
    QVERIFY(rig->failures.empty());
    QVERIFY(rig->StopAndSettle());
    QVERIFY(rig->Delivery().isEmpty());
    QVERIFY(rig->Sim().Requests().isEmpty());
}

void TstProgressive::partialFileResumesRoundByRound() {
    QVERIFY(rig->Publish(small));
    const int length = smallBytes.size() * 2 / 5;
    QVERIFY(rig->WriteLocal(smallBytes.left(length)));
    rig->Script("{'rules': [{'host': 'dl', 'status': 404, 'count': 4}]}");
    rig->Play(18, smallBytes.size());
    QVERIFY(rig->UntilEnd(60000));
    QVERIFY(rig->failures.empty());
    QVERIFY(rig->StopAndSettle());

    const QVector<remote::Request> requests = rig->Delivery();
    QCOMPARE(requests.size(), 5);
    for (int i = 0; i < requests.size(); i++) {
        const remote::Request& r = requests[i];
        QCOMPARE(r.method, QStringLiteral("GET"));
        QCOMPARE(r.path, QStringLiteral("/%1/%2/%3.vesk").arg(Rig::kLid, Rig::kCid, Rig::kMid));
        QCOMPARE(r.Query(QStringLiteral("bytes")), QString::number(length));
        QCOMPARE(r.Query(QStringLiteral("r")), QString::number(i));
        QCOMPARE(r.Query(QStringLiteral("f")), QStringLiteral("3"));
        QCOMPARE(r.Query(QStringLiteral("v")), QStringLiteral("32"));
        QCOMPARE(r.status, i < 4 ? 404 : 200);
    }
    QCOMPARE(Hosts(requests, 0, 2), (QSet<int>{2, 8}));
    QCOMPARE(Hosts(requests, 2, 2), (QSet<int>{3, 9}));
    // The third round goes through the shuffled list in the same order as the first.
    QCOMPARE(requests[4].hostNumber, requests[0].hostNumber);
    QCOMPARE(FileHash(rig->LocalPath()), FileHash(small));
}

void TstProgressive::statuses_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("partial"); // a part of the file is on disk, with some bytes spoilt
    QTest::addColumn<int>("error");    // what the waiting reader fails with; 0: the file completes
    QTest::addColumn<QList<int>>("bytes");

    QTest::newRow("redirects drop every server")
        << QByteArray("{'rules': [{'host': 'dl', 'status': 302, 'location': 'http://dl7.elsewhere/'}]}") << 18
        << false << 580 << QList<int>{0, 0};
    QTest::newRow("a redirect drops only its server")
        << QByteArray("{'rules': [{'host': 'dl', 'status': 301, 'count': 1}]}") << 18 << false << 0
        << QList<int>{0, 0};
    QTest::newRow("no server at all") << QByteArray("{}") << (1 << 10) << false << 580 << QList<int>{};
    QTest::newRow("503 fails the reader")
        << QByteArray("{'rules': [{'host': 'dl', 'status': 503}]}") << 1 << false << 503 << QList<int>{0};
    QTest::newRow("599 fails the reader")
        << QByteArray("{'rules': [{'host': 'dl', 'status': 599}]}") << 3 << true << 599 << QList<int>{-1};
    QTest::newRow("an answer cut short is continued")
        << QByteArray("{'rules': [{'host': 'dl', 'length': 1000, 'count': 1}]}") << 1 << false << 0
        << QList<int>{0, 1000};
    QTest::newRow("empty answers are asked again")
        << QByteArray("{'rules': [{'host': 'dl', 'length': 0, 'count': 2}]}") << 1 << false << 0
        << QList<int>{0, 0, 0};
    QTest::newRow("500 starts the file again")
        << QByteArray("{'rules': [{'host': 'dl', 'status': 500, 'count': 1}]}") << 3 << true << 0
        << QList<int>{-1, 0};
}

void TstProgressive::statuses() {
    QFETCH(QByteArray, script);
    QFETCH(int, mask);
    QFETCH(bool, partial);
    QFETCH(int, error);
    QFETCH(QList<int>, bytes);
    QVERIFY(rig->Publish(small));
    const int length = partial ? smallBytes.size() * 2 / 5 : 0;
    if (partial) {
        QByteArray local = smallBytes.left(length);
        for (int i = length - 3000; i < length - 1000; i++)
            local[i] = static_cast<char>(~local[i]);
        QVERIFY(rig->WriteLocal(local));
    }
    for (int& b : bytes)
        if (b < 0)
            b = length;
    rig->Script(script);
    rig->Play(mask, smallBytes.size());
    QVERIFY(rig->UntilEnd(60000));
    if (error) {
        QCOMPARE(rig->failures.size(), size_t(1));
        QCOMPARE(rig->failures[0].code, error);
        QCOMPARE(rig->failures[0].sub, 0);
        QVERIFY(rig->failures[0].text.isEmpty());
        QVERIFY(!rig->ended);
    } else {
        QVERIFY(rig->failures.empty());
        QCOMPARE(FileHash(rig->LocalPath()), FileHash(small));
    }
    QVERIFY(rig->StopAndSettle());
    const QList<int> seen = BytesOf(rig->Delivery());
    if (error)
        QCOMPARE(seen, bytes);
    else
        QCOMPARE(seen.mid(0, bytes.size()), bytes);
}

void TstProgressive::networkErrorsRetryAndTellWhy_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("networkError");
    QTest::newRow("connection dropped") << QByteArray("{'rules': [{'host': 'dl', 'drop_after': 0}]}")
                                        << int(QNetworkReply::RemoteHostClosedError);
    QTest::newRow("not found") << QByteArray("{'rules': [{'host': 'dl', 'status': 404}]}")
                               << int(QNetworkReply::ContentNotFoundError);
}

void TstProgressive::networkErrorsRetryAndTellWhy() {
    QFETCH(QByteArray, script);
    QFETCH(int, networkError);
    QVERIFY(rig->Publish(small));
    rig->Script(script);
    rig->Play(1, smallBytes.size());
    // One server: a round is its two host names, so the fifth round is over after ten requests.
    const auto told = [this] {
        return std::any_of(rig->loads.begin(), rig->loads.end(),
                           [](const Rig::Load& l) { return !l.text.isEmpty(); });
    };
    QVERIFY(rig->Until([&] { return told() && rig->Delivery().size() >= 12; }, 60000));
    QVERIFY(rig->failures.empty());

    const auto first = std::find_if(rig->loads.begin(), rig->loads.end(),
                                    [](const Rig::Load& l) { return !l.text.isEmpty(); });
    QCOMPARE(first->text, QStringLiteral("Error %1 while downloading from %2")
                              .arg(QChar(0x200E) + QString::number(networkError) + QChar(0x200E),
                                   QChar(0x200E) + rig->Url(1, 0, 9) + QChar(0x200E)));
    QVERIFY(first->fraction < 1);
    for (const Rig::Load& l : rig->loads)
        QVERIFY2(l.text.isEmpty() || l.requests >= 10, qPrintable(l.text));
    QVERIFY(std::any_of(rig->loads.begin(), first,
                        [](const Rig::Load& l) { return Waiting(l) && l.text.isEmpty(); }));
    const QVector<remote::Request> requests = rig->Delivery();
    for (int i = 0; i < requests.size(); i++)
        QCOMPARE(requests[i].Query(QStringLiteral("r")), QString::number(i));

    // The run's end waits out the pending retry: nothing of this run reaches the network afterwards.
    QVERIFY(rig->StopAndSettle());
    rig->Until([] { return false; }, 300);
    const int settled = rig->Delivery().size();
    rig->Until([] { return false; }, 1500);
    QCOMPARE(rig->Delivery().size(), settled);
}

void TstProgressive::seekDuringWaitStartsTheWaitAnew() {
    QVERIFY(rig->Publish(big));
    const int length = 600000;
    QVERIFY(rig->WriteLocal(bigBytes.left(length)));
    rig->Script("{'rules': [{'host': 'dl', 'stall_after': 0}]}");
    rig->Play(1, bigBytes.size());
    QVERIFY(rig->Until([this] { return !rig->loads.empty() && Waiting(rig->loads.back()); }, 30000));
    QVERIFY(rig->failures.empty());
    QCOMPARE(rig->loads.back().written, length);

    const size_t before = rig->loads.size();
    const int target = 6;
    rig->D().RequestSeek(target, 0);
    // The wait gives way (try again) without a byte more, and starts anew after the seek.
    const auto resumed = [&](size_t from) {
        return std::find_if(rig->loads.begin() + static_cast<long>(from), rig->loads.end(),
                            [](const Rig::Load& l) { return l.fraction == 1; });
    };
    QVERIFY(rig->Until([&] { return resumed(before) != rig->loads.end(); }, 10000));
    const size_t gaveWay = static_cast<size_t>(resumed(before) - rig->loads.begin());
    QVERIFY(rig->loads[gaveWay].text.isEmpty());
    QCOMPARE(rig->loads[gaveWay].written, length);
    QVERIFY(rig->Until([&] { return rig->loads.size() > gaveWay + 1; }, 10000));
    QVERIFY(Waiting(rig->loads[gaveWay + 1]));
    QCOMPARE(rig->loads[gaveWay + 1].written, length);
    QVERIFY(rig->failures.empty());
    QVERIFY(std::none_of(rig->reports.begin(), rig->reports.end(), [](auto p) { return p.afterSeek; }));

    // Once the bytes come, playback goes on from the seek's target.
    rig->Script("{}");
    QVERIFY(rig->Until(
        [this] {
            return std::any_of(rig->reports.begin(), rig->reports.end(), [](auto p) { return p.afterSeek; });
        },
        60000));
    const auto landed =
        std::find_if(rig->reports.begin(), rig->reports.end(), [](auto p) { return p.afterSeek; });
    QVERIFY2(qAbs(landed->seconds - target) <= 1, qPrintable(QString::number(landed->seconds)));
    QVERIFY(rig->UntilEnd(60000));
    QVERIFY(rig->failures.empty());
    QCOMPARE(FileHash(rig->LocalPath()), FileHash(big));
}

void TstProgressive::cushion_data() {
    QTest::addColumn<int>("missing"); // bytes not on disk when the run starts
    QTest::addColumn<int>("target");  // what the wait awaits beyond the file's end
    const int size = bigBytes.size();
    QTest::newRow("a MiB beyond the reader") << size - 600000 << 1048576;
    QTest::newRow("bounded by the end of the file") << 300000 << 300000;
}

// The server holds back everything until the reader waits, then sends one byte short of what it
// awaits: the reports show the awaited amount to the byte.
void TstProgressive::cushion() {
    QFETCH(int, missing);
    QFETCH(int, target);
    QVERIFY(rig->Publish(big));
    const int length = bigBytes.size() - missing;
    QVERIFY(rig->WriteLocal(bigBytes.left(length)));
    rig->Script("{'rules': [{'host': 'dl', 'stall_after': 0}]}");
    rig->Play(1, bigBytes.size());
    QVERIFY(rig->Until([this] { return !rig->loads.empty() && Waiting(rig->loads.back()); }, 30000));
    QCOMPARE(rig->loads.back().written, length);
    const size_t waitStart = rig->loads.size() - 1;

    rig->Script(QStringLiteral("{'rules': [{'host': 'dl', 'stall_after': %1, 'count': 1},"
                               " {'host': 'dl', 'stall_after': 0}]}")
                    .arg(target - 1)
                    .toUtf8());
    QVERIFY(rig->Until([&] { return rig->loads.back().written == length + target - 1; }, 60000));
    // A report may have been worked out just before the bytes landed; the next ones come after.
    const size_t landed = rig->loads.size();
    QVERIFY(rig->Until([&] { return rig->loads.size() > landed + 1; }, 10000));
    const Rig::Load almost = rig->loads.back();
    QCOMPARE(almost.written, length + target - 1);
    QCOMPARE(almost.fraction, static_cast<double>(target - 1) / target);
    for (size_t i = waitStart; i < rig->loads.size(); i++)
        QVERIFY(Waiting(rig->loads[i]));

    rig->Script("{}");
    QVERIFY(rig->UntilEnd(60000));
    QVERIFY(rig->failures.empty());
    const auto done = std::find_if(rig->loads.begin() + static_cast<long>(waitStart), rig->loads.end(),
                                   [](const Rig::Load& l) { return !Waiting(l); });
    QVERIFY(done != rig->loads.end());
    QVERIFY(done->written >= length + target);
    QCOMPARE(FileHash(rig->LocalPath()), FileHash(big));
}

void TstProgressive::negativeSizeIsRefused() {
    QVERIFY(rig->Publish(small));
    rig->Play(1, -5);
    QVERIFY(rig->UntilEnd(30000));
    QCOMPARE(rig->failures.size(), size_t(1));
    QCOMPARE(rig->failures[0].code, int(Decoder::BadSize));
    QVERIFY(rig->StopAndSettle());
    QVERIFY(rig->Delivery().isEmpty());
}

void TstProgressive::answerIgnoringBytesIsNotWritten() {
    QVERIFY(rig->Publish(small));
    const int length = smallBytes.size() * 2 / 5;
    QVERIFY(rig->WriteLocal(smallBytes.left(length)));
    rig->Script("{'rules': [{'host': 'dl', 'whole': true, 'count': 1}]}");
    rig->Play(3, smallBytes.size());
    QVERIFY(rig->UntilEnd(60000));
    QVERIFY(rig->failures.empty());
    QVERIFY(rig->StopAndSettle());
    QCOMPARE(FileHash(rig->LocalPath()), FileHash(small));
    // The whole file came back to a request for the rest; the next host name was asked instead.
    const QList<int> seen = BytesOf(rig->Delivery());
    QVERIFY(seen.size() >= 2);
    QCOMPARE(seen.mid(0, 2), (QList<int>{length, length}));
}

// The first fetch too is held to the declared size: a server that sends more than the medium
// declares (here the whole file for a medium declared half as long) writes nothing, however often
// it is asked.
void TstProgressive::answerLongerThanTheMediumIsNotWritten() {
    QVERIFY(rig->Publish(small));
    const int declared = smallBytes.size() / 2;
    rig->Play(1, declared);
    const auto local = [&] { return QFileInfo(rig->LocalPath()).size(); };
    QVERIFY(rig->Until([&] { return rig->Delivery().size() >= 3 || local() > declared; }, 30000));
    QVERIFY2(local() <= declared, qPrintable(QString::number(local())));
    QVERIFY(rig->StopAndSettle());
    QCOMPARE(local(), qint64(0));
    QCOMPARE(BytesOf(rig->Delivery()).mid(0, 3), (QList<int>{0, 0, 0}));
}

void TstProgressive::refusedAnswersAreLetGoAtOnce_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::newRow("an absurd length") << QByteArray("{'rules': [{'host': 'dl', 'length': 99999999999999, "
                                                    "'endless': true}]}");
    QTest::newRow("a refusal without end")
        << QByteArray("{'rules': [{'host': 'dl', 'status': 404, 'endless': true}]}");
}

// Answers that are refused while they still pour in: each is let go at once, so nothing goes on
// reading them while the next try waits, and the process stays the size it was.
void TstProgressive::refusedAnswersAreLetGoAtOnce() {
    QFETCH(QByteArray, script);
    QVERIFY(rig->Publish(small));
    rig->Script(script);
    if (!memory::ResetPeak())
        QSKIP("the kernel does not reset the peak resident size here");
    const qint64 before = memory::PeakKb();
    QVERIFY(before > 0);
    rig->Play(1, smallBytes.size());
    QVERIFY(rig->Until([&] { return rig->Delivery().size() >= 8 || !rig->failures.empty(); }, 60000));
    const qint64 grown = memory::PeakKb() - before;
    qInfo("grew by %lld KiB over %d answers", grown, int(rig->Delivery().size()));
    QVERIFY(rig->failures.empty());
    QVERIFY(rig->StopAndSettle());
    QCOMPARE(QFileInfo(rig->LocalPath()).size(), qint64(0));
    if (!memory::Telling())
        QSKIP("a sanitizer's build: the process's size says little here");
    QVERIFY2(grown < kFlatKb, qPrintable(QStringLiteral("grew by %1 KiB").arg(grown)));
}

// The server's file changed, says every answer (500): the medium is emptied and asked for anew,
// the first time at once, every further time only after the pause of its round.
void TstProgressive::failingServerIsPacedNotFlooded() {
    QVERIFY(rig->Publish(small));
    QVERIFY(rig->WriteLocal(smallBytes.left(smallBytes.size() / 2)));
    rig->Script("{'rules': [{'host': 'dl', 'status': 500}]}");
    QElapsedTimer clock;
    clock.start();
    rig->Play(1, smallBytes.size());
    rig->Until([] { return false; }, 3000);
    const int requests = rig->Delivery().size();
    const qint64 elapsed = clock.elapsed();
    QVERIFY(rig->failures.empty());
    QVERIFY(rig->StopAndSettle());
    const int most = MostRequests(elapsed, 1);
    qInfo("%d requests in %lld ms, at most %d", requests, elapsed, most);
    QVERIFY2(requests >= 3 && requests <= most,
             qPrintable(QStringLiteral("%1 requests in %2 ms").arg(requests).arg(elapsed)));
    const QList<int> bytes = BytesOf(rig->Delivery());
    QCOMPARE(bytes.value(0), smallBytes.size() / 2);
    for (int i = 1; i < bytes.size(); i++)
        QCOMPARE(bytes[i], 0);
}

void TstProgressive::partialAnswerMustStartWhereTheFileEnds_data() {
    QTest::addColumn<int>("shift"); // of the answer's range from the byte asked for
    QTest::newRow("the asked range") << 0;
    QTest::newRow("a range that starts before") << -1000;
    QTest::newRow("a range that starts after") << 1000;
}

// A 206 is the rest of the medium only when its range starts where the file ends; any other range
// writes nothing, and the file stays what it was, byte for byte, until a right answer comes.
void TstProgressive::partialAnswerMustStartWhereTheFileEnds() {
    QFETCH(int, shift);
    QVERIFY(rig->Publish(small));
    const int length = smallBytes.size() * 2 / 5;
    QVERIFY(rig->WriteLocal(smallBytes.left(length)));
    rig->Script(QStringLiteral("{'rules': [{'host': 'dl', 'partial': true, 'range_shift': %1}]}")
                    .arg(shift)
                    .toUtf8());
    rig->Play(1, smallBytes.size());
    if (shift == 0) {
        QVERIFY(rig->UntilEnd(60000));
        QVERIFY(rig->failures.empty());
        QVERIFY(rig->StopAndSettle());
        QCOMPARE(FileHash(rig->LocalPath()), FileHash(small));
        QCOMPARE(rig->Delivery().size(), 1);
        return;
    }
    QVERIFY(rig->Until([&] { return rig->Delivery().size() >= 3 || !rig->failures.empty(); }, 30000));
    QVERIFY(rig->failures.empty());
    QVERIFY(rig->StopAndSettle());
    QCOMPARE(ReadAll(rig->LocalPath()), smallBytes.left(length));
    for (const int bytes : BytesOf(rig->Delivery()))
        QCOMPARE(bytes, length);
}

// A server that trickles its answer keeps Qt's time-out from ever running out; below the least
// rate (1 KiB in a window of a second here) the attempt ends all the same, and the next host
// fetches the rest after what the trickle brought.
void TstProgressive::tricklingServerEndsItsAttempt() {
    QVERIFY(rig->Publish(small));
    const int length = smallBytes.size() * 2 / 5;
    QVERIFY(rig->WriteLocal(smallBytes.left(length)));
    rig->D().GetDownloader()->SetRateWindow(1000);
    rig->Script("{'rules': [{'host': 'dl', 'throttle': 200, 'count': 1}]}");
    rig->Play(1, smallBytes.size());
    QVERIFY(rig->UntilEnd(30000));
    QVERIFY(rig->failures.empty());
    QVERIFY(rig->StopAndSettle());
    QCOMPARE(FileHash(rig->LocalPath()), FileHash(small));
    const QList<int> bytes = BytesOf(rig->Delivery());
    QCOMPARE(bytes.size(), 2);
    QCOMPARE(bytes[0], length);
    QVERIFY(bytes[1] > length);
}

// A symbolic link in place of the medium's file, pointing at a file outside the course: the run
// fails to open it, nothing is fetched, and the file it points at keeps its bytes even with a
// server whose answer would truncate the medium.
void TstProgressive::linkInPlaceOfTheMediumIsRefused() {
    QVERIFY(rig->Publish(small));
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString outside = elsewhere.filePath(QStringLiteral("notes.txt"));
    const QByteArray mine = smallBytes.left(1000);
    {
        QFile f(outside);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(mine) == mine.size());
    }
    QVERIFY(QFile::link(outside, rig->LocalPath()));
    const auto unlink = qScopeGuard([&] { QFile::remove(rig->LocalPath()); });
    rig->Script("{'rules': [{'host': 'dl', 'status': 500}]}");
    rig->Play(1, smallBytes.size());
    QVERIFY(rig->UntilEnd(30000));
    QVERIFY(rig->StopAndSettle());
    QCOMPARE(rig->failures.size(), size_t(1));
    QCOMPARE(rig->failures[0].code, int(failure::FileOpen));
    QCOMPARE(ReadAll(outside), mine);
    QVERIFY(QFileInfo(rig->LocalPath()).isSymLink());
    QVERIFY(rig->Delivery().isEmpty());
}

void TstProgressive::diskFaults_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("code");
    QTest::newRow("the disk fills up on the way") << "fills up" << int(failure::FileWrite);
    QTest::newRow("read-only folder") << "read-only" << int(failure::FileOpen);
}

// The course folder on a volume of its own: playback fails with the file error, what was written
// stays a prefix of the medium, and once the disk is usable again the next run completes it.
void TstProgressive::diskFaults() {
    QFETCH(QString, fault);
    QFETCH(int, code);
    Volume volume(bigBytes.size() / 1024 + 1024);
    if (!volume.Ok())
        QSKIP(qPrintable("cannot mount a small volume here: " + volume.Problem()));
    const auto settle = qScopeGuard([&] { QVERIFY(rig->StopAndSettle()); });
    QVERIFY(rig->Publish(big));
    rig->SetFolder(volume.Path());
    if (fault == "read-only")
        QVERIFY(volume.Remount("ro"));
    else
        rig->Script("{'rules': [{'host': 'dl', 'throttle': 400000, 'burst': 600000}]}");
    rig->Play(1, bigBytes.size());
    if (fault == "fills up") {
        QVERIFY(rig->Until([&] { return QFileInfo(rig->LocalPath()).size() > 0; }, 20000));
        QVERIFY(volume.Fill(0));
    }
    QVERIFY(rig->UntilEnd(60000));
    QCOMPARE(rig->failures.size(), size_t(1));
    QCOMPARE(rig->failures[0].code, code);
    QVERIFY(rig->StopAndSettle());
    QVERIFY(bigBytes.startsWith(ReadAll(rig->LocalPath())));

    const int kept = static_cast<int>(QFileInfo(rig->LocalPath()).size());
    volume.Free();
    QVERIFY(volume.Remount("rw"));
    rig->Clear();
    rig->Play(1, bigBytes.size());
    QVERIFY(rig->Until([&] { return QFileInfo(rig->LocalPath()).size() >= bigBytes.size(); }, 60000));
    QVERIFY(rig->StopAndSettle());
    QVERIFY(rig->failures.empty());
    QCOMPARE(FileHash(rig->LocalPath()), FileHash(big));
    QCOMPARE(BytesOf(rig->Delivery()).value(0), kept);
}

void TstProgressive::freeSpace_data() {
    QTest::addColumn<int>("declared");
    QTest::addColumn<int>("sub"); // missing whole MiB
    // The volume holds 2 MiB.
    QTest::newRow("eight MiB short") << 10 * 1048576 << 8;
    QTest::newRow("half a MiB short rounds toward zero") << 5 * 524288 << 0;
    QTest::newRow("one byte short") << 2 * 1048576 + 1 << 0;
}

void TstProgressive::freeSpace() {
    QFETCH(int, declared);
    QFETCH(int, sub);
    QTemporaryDir mount;
    QVERIFY(mount.isValid());
    QProcess m;
    m.start(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=2m", "tmpfs", mount.path()});
    if (!m.waitForFinished(timing::Scaled(10000)) || m.exitStatus() != QProcess::NormalExit ||
        m.exitCode() != 0)
        QSKIP(qPrintable(
            QStringLiteral("cannot mount a small tmpfs here: %1").arg(QString(m.readAllStandardError()))));
    const auto unmount = qScopeGuard([&] {
        QVERIFY(rig->StopAndSettle());
        QProcess::execute(QStringLiteral("umount"), {mount.path()});
    });
    const QStorageInfo volume(mount.path());
    QCOMPARE(volume.bytesAvailable(), qint64(2 * 1048576));
    QVERIFY(rig->Publish(small));
    rig->SetFolder(mount.path());
    rig->Play(1, declared);
    QVERIFY(rig->UntilEnd(30000));
    QCOMPARE(rig->failures.size(), size_t(1));
    QCOMPARE(rig->failures[0].code, 14);
    QCOMPARE(rig->failures[0].sub, sub);
    // The drive name comes as the volume gives it; the error view adds the marks that keep it whole.
    QCOMPARE(rig->failures[0].text, volume.displayName());
    QVERIFY(rig->Delivery().isEmpty());
}

QTEST_GUILESS_MAIN(TstProgressive)
#include "tst_progressive.moc"
