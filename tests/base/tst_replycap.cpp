// The ceiling every answer read into memory is held to, over real loopback sockets against the
// remote simulator: answers that fit, answers one byte too long, lengths announced above the
// ceiling, bodies without end, and answers still coming at their deadline.
#include "support/SimWorld.h"

#include "base/Network.h"
#include "base/ReplyCap.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

namespace {

constexpr char kPage[] = "page.bin";
// What no answer of these tests takes unless it hangs.
constexpr int kHangMs = 20000;

} // namespace

class TestReplyCap : public QObject {
    Q_OBJECT

    SimWorld world;
    QNetworkAccessManager net;

    void Serve(int bytes) {
        QVERIFY(QDir(world.Root()).mkpath("web"));
        QFile page(world.Root() + "/web/" + kPage);
        QVERIFY(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(page.write(QByteArray(bytes, 'p')), qint64(bytes));
    }

private Q_SLOTS:
    void initTestCase() {
        const QString problem = world.Start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(Network::Configure(&net, world.edition));
        // No time-out of the manager's own: whatever ends these answers is the ceiling.
        net.setTransferTimeout(0);
        net.setAutoDeleteReplies(true);
    }

    void ceilings_data() {
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<int>("served");   // bytes of the page
        QTest::addColumn<qint64>("bytes"); // the ceiling
        QTest::addColumn<int>("deadline");
        QTest::addColumn<bool>("ended");
        QTest::newRow("fits exactly") << QByteArray("[]") << 4096 << qint64(4096) << 0 << false;
        QTest::newRow("in before its deadline")
            << QByteArray("[]") << 4096 << qint64(4096) << kHangMs << false;
        QTest::newRow("one byte too long") << QByteArray("[]") << 4097 << qint64(4096) << 0 << true;
        QTest::newRow("far too long") << QByteArray("[]") << (8 << 20) << qint64(1 << 20) << 0 << true;
        // Nothing but the head ever comes, so only the announced length can end it.
        QTest::newRow("announced above, then silent")
            << QByteArray("[{'host': 'web', 'length': 99999999999, 'stall_after': 0}]") << 10
            << qint64(16 << 20) << 0 << true;
        QTest::newRow("announced one byte above")
            << QByteArray("[{'host': 'web', 'length': 4097, 'stall_after': 0}]") << 10 << qint64(4096) << 0
            << true;
        QTest::newRow("without end") << QByteArray("[{'host': 'web', 'endless': true}]") << 10
                                     << qint64(1 << 20) << 0 << true;
        QTest::newRow("refused without end")
            << QByteArray("[{'host': 'web', 'status': 500, 'endless': true}]") << 10 << qint64(1 << 20) << 0
            << true;
        // A byte a second starts the transfer time-out anew every second; the deadline does not.
        QTest::newRow("trickling past its deadline")
            << QByteArray("[{'host': 'web', 'throttle': 1, 'endless': true}]") << 10 << qint64(4096) << 400
            << true;
        QTest::newRow("silent past its deadline")
            << QByteArray("[{'host': 'web', 'stall_after': 0}]") << 10 << qint64(4096) << 400 << true;
    }

    void ceilings() {
        QFETCH(QByteArray, rules);
        QFETCH(int, served);
        QFETCH(qint64, bytes);
        QFETCH(int, deadline);
        QFETCH(bool, ended);
        Serve(served);
        QVERIFY(world.Script("{\"rules\": " + rules + "}").isEmpty());
        QNetworkReply* reply = net.get(QNetworkRequest(QUrl("https://" + world.hosts.webHost + "/" + kPage)));
        replycap::Hold(reply, {bytes, deadline});
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QByteArray body;
        connect(reply, &QNetworkReply::finished, this, [reply, &body] {
            if (reply->error() == QNetworkReply::NoError)
                body = reply->readAll();
        });
        QVERIFY(finished.wait(kHangMs) || finished.count() == 1);
        QCOMPARE(replycap::Ended(reply), ended);
        if (ended) {
            QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        } else {
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            QCOMPARE(body, QByteArray(served, 'p'));
        }
    }
};

QTEST_MAIN(TestReplyCap)
#include "tst_replycap.moc"
