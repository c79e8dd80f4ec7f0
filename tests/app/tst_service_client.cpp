// The service client and the watch history against the remote simulator and a real database: the
// report queue's framing, sending and keeping, the update check's notices, the exam start check,
// and the spans a playback run turns into one report, kept across a kill exactly once.
#include "WinWorld.h"
#include "app/ServiceClient.h"
#include "app/WatchHistory.h"
#include "base/Failure.h"
#include "support/Memory.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

using namespace wintest;

using Positions = QVector<QPair<int, bool>>;
using Spans = QVector<WatchHistory::Span>;

namespace {

// 24 hex digits make the 12 raw bytes an id takes up inside a report.
const QByteArray kMid = QByteArray::fromHex("0123456789abcdef01234567");

// Picks the simulator's requests of one kind, in the order it lists them. The kind is also the
// first byte of the bodies compared below: 110 is 0x6e, 111 is 0x6f and 50 is 0x32.
QList<remote::Request> Posts(World& world, int kind) {
    QList<remote::Request> found;
    for (const remote::Request& r : world.sim->Requests())
        if (r.kind == kind)
            found << r;
    return found;
}

// Counts the answers a client's manager delivers.
struct Finished {
    // The manager signals finished for failed replies too, so refusals count as well. Create this
    // before the call that sends, or an answer could be missed.
    explicit Finished(QNetworkAccessManager& net) : spy(&net, &QNetworkAccessManager::finished) {}
    QSignalSpy spy;
};

} // namespace

// The clients here are short-lived, but the queue they fill is the uploads table of one shared
// database. That is why a report can outlast the client that made it.
class TestServiceClient : public QObject {
    Q_OBJECT

    World world;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(world.Ready(), qPrintable(world.problem)); }

    void cleanupTestCase() { world.sim.reset(); }

    // The tests compare absolute counts of rows and requests, so each row needs to begin with an
    // empty queue and no earlier requests.
    void init() { QVERIFY(world.Fresh()); }

    // Negative numbers go out in two's complement at full width: -2 in 16 bits is fffe. The type
    // given decides the length, two bytes for qint16 and eight for qint64.
    void numbersAreBigEndian() {
        QCOMPARE(ServiceClient::Number<qint16>(300), QByteArray::fromHex("012c"));
        QCOMPARE(ServiceClient::Number<qint16>(-2), QByteArray::fromHex("fffe"));
        QCOMPARE(ServiceClient::Number<qint64>(4242), QByteArray::fromHex("0000000000001092"));
        QCOMPARE(ServiceClient::Number<qint64>(-1), QByteArray(8, '\xff'));
    }

    void aReportIsFramedQueuedAndLeavesTheQueueOnceTaken() {
        ServiceClient client;
        client.SetCourse(Id(kLid), Id(kCid));
        // The service reads a report's item first: 12 bytes.
        client.Report(110, kMid + "payload", false);
        // The event loop has not run since Report(), so no answer can have been handled yet: the
        // row is written before the sending is settled.
        QCOMPARE(Count("SELECT COUNT(*) FROM uploads"), 1);
        // The frame is the kind, a byte of value 2, then the two course ids of 12 bytes each. The
        // payload, with its item id in front, therefore begins at byte 26.
        const QByteArray framed = QByteArray("\x6e\x02") + Id(kLid) + Id(kCid) + kMid + "payload";
        QCOMPARE(Value("SELECT body FROM uploads").toByteArray(), framed);
        // Waiting here runs the event loop, which lets the answer in; only then does the row go.
        QTRY_COMPARE_WITH_TIMEOUT(Count("SELECT COUNT(*) FROM uploads"), 0, Scaled(5000));
        const QList<remote::Request> sent = Posts(world, 110);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().body, framed);
        QCOMPARE(sent.first().headers.value("content-type"), QString("application/octet-stream"));
    }

    void aQueuedOnlyReportGoesAtTheNextStart() {
        {
            // The block destroys this client before anything is checked, so whatever is sent later
            // can only come from the second one.
            ServiceClient closing;
            closing.SetCourse(Id(kLid), Id(kCid));
            // With true as the last argument the report is stored and not sent; the check that no
            // request of kind 111 arrived relies on this.
            closing.Report(111, kMid + "result", true);
        }
        QCOMPARE(Count("SELECT COUNT(*) FROM uploads"), 1);
        QCOMPARE(Posts(world, 111).size(), 0);
        ServiceClient next;
        // This client was never given a course. The body still carries both ids, because the frame
        // was completed when the report was queued.
        next.SendStored();
        QTRY_COMPARE_WITH_TIMEOUT(Count("SELECT COUNT(*) FROM uploads"), 0, Scaled(5000));
        QCOMPARE(Posts(world, 111).size(), 1);
        QCOMPARE(Posts(world, 111).first().body,
                 QByteArray("\x6f\x02") + Id(kLid) + Id(kCid) + kMid + "result");
    }

    void aRefusedReportStaysQueued() {
        world.Script(R"({"rules": [{"host": "service", "status": 503}]})");
        ServiceClient client;
        Finished done(client.Net());
        client.Report(110, kMid, false);
        // The row exists from the moment of the call, so counting it proves something only after
        // the refusal has arrived.
        QTRY_COMPARE_WITH_TIMEOUT(done.spy.count(), 1, Scaled(5000));
        QCOMPARE(Count("SELECT COUNT(*) FROM uploads"), 1);
    }

    // The rows treat this build as 32 and read the answer as the lowest build allowed and the
    // latest one. For 32-35 the build is allowed but not the latest, so the update is available;
    // for 33-35 it is below the lowest, so it is required.
    void updateCheck_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("notice"); // 0: none
        QTest::newRow("this build is the latest") << QByteArray("32-32") << 0;
        QTest::newRow("a newer build") << QByteArray("32-35") << int(failure::UpdateAvailable);
        QTest::newRow("a newer build required") << QByteArray("33-35") << int(failure::UpdateRequired);
        QTest::newRow("an older latest") << QByteArray("30-31") << 0;
        QTest::newRow("not two numbers") << QByteArray("35") << 0;
        QTest::newRow("spaces around") << QByteArray(" 32 - 40 \n") << int(failure::UpdateAvailable);
    }

    void updateCheck() {
        QFETCH(QByteArray, answer);
        QFETCH(int, notice);
        // A JSON string may not hold a raw line break, so the outer blanks are cut off before the
        // script is put together. The last row thus arrives as "32 - 40", with the blanks around
        // the dash left for the client to cope with.
        world.Script(R"({"update": ")" + answer.trimmed().replace('\n', "") + R"("})");
        ServiceClient client;
        Finished done(client.Net());
        QSignalSpy notices(&client, &ServiceClient::Notice);
        client.UpdateCheck();
        // For the rows without a notice, silence means something only once the answer is in.
        QTRY_COMPARE_WITH_TIMEOUT(done.spy.count(), 1, Scaled(5000));
        QCOMPARE(notices.count(), notice ? 1 : 0);
        if (notice)
            QCOMPARE(notices.first().first().toInt(), notice);
    }

    // An answer that never ends, or announces more than its ceiling, fails as a refused one does
    // (the update check says nothing, the exam check gets an error, the report stays queued), and
    // the process's memory stays where it was. A transfer time-out alone ends neither: the one
    // starts again with every byte, the other waits a minute for the first.
    void answersPastTheirCeilingFail_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("shape");
        // Three calls times two shapes give six rows. The shapes are written with single quotes,
        // which the test turns into double quotes to make valid JSON.
        for (const char* call : {"update check", "exam check", "report"}) {
            QTest::addRow("%s, without end", call) << call << QByteArray("'endless': true");
            // The head announces it, and then nothing comes (an empty answer is held open too).
            QTest::addRow("%s, announced far beyond", call)
                << call << QByteArray("'length': 99999999999, 'endless': true, 'stall_after': 0");
        }
    }

    void answersPastTheirCeilingFail() {
        QFETCH(QString, call);
        QFETCH(QByteArray, shape);
        // Every answer but its shape says yes: a newer build, no wait.
        world.Script(QByteArray("{'update': '32-35', 'rules': [{'host': 'service', " + shape + "}]}")
                         .replace('\'', '"'));
        ServiceClient client;
        client.SetCourse(Id(kLid), Id(kCid));
        Finished done(client.Net());
        QSignalSpy notices(&client, &ServiceClient::Notice);
        // The peak is measured, not the current use, so memory taken and freed again before the
        // check still counts. The reset must come before the baseline is read.
        QVERIFY(memory::ResetPeak());
        const qint64 before = memory::PeakKb();
        // The check further down wants a value above zero, so it fails both when the callback
        // never ran and when it reported success.
        int error = -1;
        if (call == "update check")
            client.UpdateCheck();
        else if (call == "exam check")
            client.ExamCheck(Id(kLid), Id("e40000000000000000000004"),
                             [&error](int e, qint64) { error = e; });
        else
            client.Report(110, kMid, false);
        // The simulator does not end these answers, so a finished reply within the limit means
        // that the client gave up on its own.
        QTRY_COMPARE_WITH_TIMEOUT(done.spy.count(), 1, Scaled(20000));
        QCOMPARE(notices.count(), 0);
        if (call == "exam check")
            QVERIFY(error > 0);
        if (call == "report")
            QCOMPARE(Count("SELECT COUNT(*) FROM uploads"), 1);
        const qint64 grown = memory::PeakKb() - before;
        qInfo("the peak grew by %lld KiB", grown);
        // The values are in KiB, so the bound is 16 MiB, far below the announced length.
        QVERIFY(grown < 16 * 1024);
    }

    // A service that is down also gives a wait of 0, the same as permission to start. The caller
    // has to look at the error first to tell the two apart.
    void examCheckGivesTheErrorAndTheWait_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<qint64>("wait");
        QTest::newRow("may start") << QByteArray("{}") << false << qint64(0);
        QTest::newRow("must wait") << QByteArray(R"({"x_wait": 90})") << false << qint64(90);
        QTest::newRow("service down")
            << QByteArray(R"({"rules": [{"host": "service", "status": 503}]})") << true << qint64(0);
    }

    void examCheckGivesTheErrorAndTheWait() {
        QFETCH(QByteArray, script);
        QFETCH(bool, failed);
        QFETCH(qint64, wait);
        world.Script(script);
        ServiceClient client;
        int calls = 0;
        // Both results start at -1, a value no row expects for the wait, so a callback that did
        // not pass it on would be noticed.
        int error = -1;
        qint64 got = -1;
        client.ExamCheck(Id(kLid), Id("e40000000000000000000004"), [&](int e, qint64 w) {
            ++calls;
            error = e;
            got = w;
        });
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, Scaled(5000));
        QCOMPARE(error != 0, failed);
        QCOMPARE(got, wait);
        // This request carries the first course id and the exam's id only, both taken from the
        // call; the client has no course set.
        QCOMPARE(Posts(world, 50).first().body,
                 QByteArray("\x32\x02") + Id(kLid) + Id("e40000000000000000000004"));
    }

    // Positions as (seconds, after a seek); the spans in units of five seconds.
    void spans_data() {
        // Seconds are divided by five and rounded: 12 gives 2.4 and so 2, while 13 gives 2.6 and
        // so 3.
        QTest::addColumn<Positions>("played");
        QTest::addColumn<Spans>("spans");
        using P = Positions;
        using S = Spans;
        QTest::newRow("one long span") << P{{0, false}, {6, false}, {12, false}} << S{{0, 2}};
        QTest::newRow("five seconds are too short") << P{{0, false}, {5, false}} << S{};
        // The first span ends at 8, the last position before the seek, and not at 40, so the part
        // jumped over is not reported. In units that is 0 to 2, then 40 to 47 as 8 to 9.
        QTest::newRow("a seek closes the span")
            << P{{0, false}, {8, false}, {40, true}, {47, false}} << S{{0, 2}, {8, 9}};
        QTest::newRow("a short span before a seek is dropped")
            << P{{0, false}, {3, false}, {30, true}, {38, false}} << S{{6, 8}};
        QTest::newRow("ends round to the nearest unit") << P{{0, false}, {13, false}} << S{{0, 3}};
    }

    void spans() {
        QFETCH(Positions, played);
        QFETCH(Spans, spans);
        ServiceClient client;
        client.SetCourse(Id(kLid), Id(kCid));
        WatchHistory history(&client);
        for (const auto& p : played)
            history.Played(p.first, p.second);
        history.Finish(kMid, true, true);
        QByteArray payload = kMid;
        // Each span adds four bytes, its start and its end; 8 to 9 becomes 00080009. The spans
        // follow the item's id in the order they were played.
        for (const WatchHistory::Span& s : spans)
            payload += ServiceClient::Number<qint16>(s.first) + ServiceClient::Number<qint16>(s.second);
        if (spans.isEmpty()) {
            // With nothing long enough to report, no row is queued at all, not even one holding
            // just the id.
            QCOMPARE(Count("SELECT COUNT(*) FROM uploads"), 0);
        } else {
            QCOMPARE(Count("SELECT COUNT(*) FROM uploads"), 1);
            QCOMPARE(Value("SELECT body FROM uploads").toByteArray(),
                     QByteArray("\x6e\x02") + Id(kLid) + Id(kCid) + payload);
        }
        // Finishing also empties the history, so the next medium does not inherit spans or a
        // position.
        QVERIFY(history.Spans().isEmpty());
        QCOMPARE(history.Position(), 0);
    }

    // The report so far survives a kill and is queued once at the next start; a stop that comes
    // first queues the final report in its place.
    void theKeptReportIsQueuedExactlyOnce() {
        ServiceClient client;
        client.SetCourse(Id(kLid), Id(kCid));
        {
            // The block ends without Finish(), as a killed process would, so only what Keep()
            // wrote to the database is left.
            WatchHistory killed(&client);
            killed.Played(0, false);
            killed.Played(10, false);
            killed.Keep(kMid);
        }
        QCOMPARE(Count("SELECT COUNT(*) FROM metas WHERE key = 2"), 1);
        // The first call moves the kept report into the queue and removes it from metas; the
        // second finds nothing, which is why one upload is expected and not two.
        WatchHistory::Recover();
        WatchHistory::Recover();
        QCOMPARE(Count("SELECT COUNT(*) FROM metas"), 0);
        QCOMPARE(Count("SELECT COUNT(*) FROM uploads"), 1);
        QCOMPARE(Value("SELECT body FROM uploads").toByteArray(),
                 QByteArray("\x6e\x02") + Id(kLid) + Id(kCid) + kMid + QByteArray::fromHex("00000002"));

        QVERIFY(Exec("DELETE FROM uploads"));
        WatchHistory stopped(&client);
        stopped.Played(0, false);
        stopped.Played(10, false);
        stopped.Keep(kMid);
        // Played on after the last Keep(), so the two reports differ: the kept one would end at
        // unit 2, the final one ends at 4.
        stopped.Played(20, false);
        stopped.Finish(kMid, true, true);
        WatchHistory::Recover();
        QCOMPARE(Count("SELECT COUNT(*) FROM uploads"), 1);
        // The ending 00000004 identifies the final report. The kept one was dropped by Finish(),
        // so the Recover() before this check had nothing to add.
        QCOMPARE(Value("SELECT body FROM uploads").toByteArray().right(4), QByteArray::fromHex("00000004"));
    }
};

QTEST_MAIN(TestServiceClient)
#include "tst_service_client.moc"
