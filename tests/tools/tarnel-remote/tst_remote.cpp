/*
 * Sends real network requests through the proxy port of the remote-party simulator and checks both
 * what comes back and what the simulator recorded about them. One simulator, one edition pointing
 * at it and one network manager are made at the start and shared. The script and the request
 * record are emptied before each test function and data row, so a test sets its rules first and
 * can then count records from zero. Connections of the shared manager may live on between tests,
 * which matters wherever https tunnels are counted. The last test runs the command-line tool as a
 * process of its own instead.
 */
#include "support/Fetch.h"
#include "support/SampleCourse.h"

#include "base/Network.h"
#include "tools/tarnel-remote/Simulator.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using remote::Role;

namespace {

// Two hex digits make a byte, so the 24 digits of "64b7f3a2c91e4d0012ac0004" become 12 bytes.
// Request bodies carry ids in this raw form, addresses and file names carry the hex text.
QByteArray Id(const char* hex) {
    return QByteArray::fromHex(hex);
}

// JSON written with single quotes, which keeps the scripts of the tables readable.
QByteArray Q(const char* text) {
    // Replaces apostrophes inside values too, so a script written this way cannot hold one of its
    // own.
    return QByteArray(text).replace('\'', '"');
}

// Lays out a request body: one byte of kind, one of version, then `rest` unchanged. The casts keep
// the low eight bits, so both numbers must fit in a byte.
QByteArray Envelope(int kind, int version, const QByteArray& rest) {
    QByteArray b;
    b.append(static_cast<char>(kind));
    b.append(static_cast<char>(version));
    return b + rest;
}

// Eight bytes, highest first, which is QDataStream's default order: 1 becomes seven zero bytes and
// then 01. courseRefresh reads the revision in the answer back in the same form.
QByteArray Sync(qint64 stamp) {
    QByteArray b;
    QDataStream(&b, QIODevice::WriteOnly) << stamp;
    return b;
}

// A file that cannot be opened or holds no JSON object gives an empty object, not an error. Two
// such results compare equal, so courseRefresh also checks that the data it compares has content.
QJsonObject ReadJson(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

// For scripts a test takes as given. QVERIFY cannot be used in a function that returns a value, as
// it leaves with a bare return, so a refused script ends the whole run through qFatal.
remote::Script ScriptOf(const QByteArray& json) {
    QString problem;
    remote::Script s = remote::Script::FromJson(json, &problem);
    if (!problem.isEmpty())
        qFatal("bad script in the test itself: %s", qPrintable(problem));
    return s;
}

} // namespace

// Qt Test runs initTestCase once, then init before each test function and row. A function ending
// in `_data` is no test: it fills the table whose rows are handed, one a run, to the function of
// the same name.
class TestRemote : public QObject {
    Q_OBJECT

    QTemporaryDir root;
    // Members are destroyed in reverse order: the manager goes first, then the simulator, and last
    // the folder it serves.
    std::unique_ptr<remote::Simulator> sim;
    Edition edition;
    std::unique_ptr<QNetworkAccessManager> manager;

    // The service address with `piece` put before its query, as the player builds it.
    QString Api(const QString& piece = QString(), const QString& publisher = QString()) const {
        // The three values go in through one arg call, which looks for markers in the pattern
        // alone. Chained calls would search the inserted `piece` too and take the "%2" of an
        // escaped slash, "%2F", for a marker.
        return QStringLiteral("https://%1/%2?p=2&v=32&u=%3")
            .arg(edition.serviceHost, piece, publisher.isEmpty() ? edition.publisherId : publisher);
    }

private slots:
    // The order is fixed by what each step needs: the folder is filled before the simulator gets
    // it, the port and CA file are asked for after Start, and the manager is configured from the
    // edition made of them. When a check fails here, Qt Test runs none of the tests.
    void initTestCase() {
        QVERIFY(root.isValid());
        QVERIFY(fixture::MakeRoot(root.path()));
        sim = std::make_unique<remote::Simulator>(Edition::Load(QString()), root.path());
        const QString problem = sim->Start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(QFileInfo(sim->CaFile()).isFile());
        edition = fixture::Through(sim->Port(), sim->CaFile());
        manager = std::make_unique<QNetworkAccessManager>();
        QVERIFY(Network::Configure(manager.get(), edition));
    }

    // An empty script means no rules, so a test that sets none sees the plain behaviour. Clearing
    // the record lets tests check for exact numbers of requests.
    void init() {
        sim->SetScript(remote::Script());
        sim->ClearRequests();
    }

    // The edge lies at the file's size: starting exactly there is still a 200 with an empty body,
    // one byte further is a 416. Delivery hosts are numbered from 0 to 19, so 20 is the first
    // number without a host and gets a 502.
    void deliveryServesTheFileFromTheAskedByte_data() {
        QTest::addColumn<int>("host");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        const QByteArray m = fixture::MediumBytes();
        QTest::newRow("whole file") << 0 << qint64(0) << 200 << m;
        QTest::newRow("from byte 1") << 7 << qint64(1) << 200 << m.mid(1);
        QTest::newRow("last byte") << 19 << qint64(m.size() - 1) << 200 << m.right(1);
        QTest::newRow("at the end") << 3 << qint64(m.size()) << 200 << QByteArray();
        QTest::newRow("beyond the end") << 3 << qint64(m.size() + 1) << 416 << QByteArray();
        QTest::newRow("no such host number") << 20 << qint64(0) << 502 << QByteArray();
    }

    void deliveryServesTheFileFromTheAskedByte() {
        QFETCH(int, host);
        QFETCH(qint64, bytes);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        const Fetched f = Fetch(manager.get(), QUrl(fixture::MediumUrl(edition, host, bytes)));
        QVERIFY(f.finished);
        QCOMPARE(f.status, status);
        // The body of a refusal is left unchecked. Sizes are compared first, since a mismatch then
        // prints two numbers, while QVERIFY on the contents keeps half a megabyte of bytes out of
        // the output.
        if (status == 200) {
            QCOMPARE(f.error, QNetworkReply::NoError);
            QCOMPARE(f.body.size(), body.size());
            QVERIFY(f.body == body);
        }

        // Plain HTTP goes through a proxy without a CONNECT, so one fetch leaves exactly one
        // record, whether or not its connection was reused.
        QCOMPARE(sim->Requests().size(), 1);
        const remote::Request& r = sim->Requests().front();
        QCOMPARE(r.method, QStringLiteral("GET"));
        QCOMPARE(r.scheme, QStringLiteral("http"));
        QCOMPARE(r.host, QStringLiteral("dl%1.%2").arg(host).arg(edition.cdnDomain));
        // For host 20 the name is recorded as asked, but the role is Unknown and the number -1.
        QCOMPARE(r.role, host < remote::Parties::kDeliveryHosts ? Role::Delivery : Role::Unknown);
        QCOMPARE(r.hostNumber, host < remote::Parties::kDeliveryHosts ? host : -1);
        QCOMPARE(r.path, QStringLiteral("/%1/%2/%3").arg(fixture::kLid, fixture::kCid, fixture::kMedium));
        QCOMPARE(r.Query(QStringLiteral("bytes")), QString::number(bytes));
        QCOMPARE(r.Query(QStringLiteral("r")), QStringLiteral("0"));
        QCOMPARE(r.Query(QStringLiteral("f")), QStringLiteral("3"));
        QCOMPARE(r.Query(QStringLiteral("v")), QStringLiteral("32"));
        QCOMPARE(r.status, status);
    }

    // A new https connection through a proxy leaves two records: the CONNECT naming host and port,
    // then the GET that came inside the tunnel. That path and query of the second can be read
    // shows that TLS ends in the simulator and is not passed on.
    void httpsTunnelEndsHereWhenTheTestCaIsTrusted() {
        QNetworkAccessManager fresh; // a new tunnel, not one kept alive by earlier tests
        QVERIFY(Network::Configure(&fresh, edition));
        const Fetched f = Fetch(&fresh, QUrl(Api(QStringLiteral("player/"))));
        QVERIFY(f.finished);
        QCOMPARE(f.error, QNetworkReply::NoError);
        QVERIFY(f.sslErrors.isEmpty());
        QCOMPARE(f.status, 200);
        QCOMPARE(f.body, QByteArray("32-32"));

        QCOMPARE(sim->Requests().size(), 2);
        const remote::Request& tunnel = sim->Requests().at(0);
        QCOMPARE(tunnel.method, QStringLiteral("CONNECT"));
        QCOMPARE(tunnel.host, edition.serviceHost);
        QCOMPARE(tunnel.port, 443);
        QCOMPARE(tunnel.status, 200);
        const remote::Request& get = sim->Requests().at(1);
        QCOMPARE(get.scheme, QStringLiteral("https"));
        QCOMPARE(get.role, Role::Service);
        QCOMPARE(get.path, QStringLiteral("/player/"));
        QCOMPARE(get.Query(QStringLiteral("u")), edition.publisherId);
    }

    void httpsFailsWithoutTheCa() {
        // A second simulator has its own CA, which nothing ever adds to the trusted set.
        remote::Simulator other(Edition::Load(QString()), root.path());
        const QString problem = other.Start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The empty CA path leaves this edition without the certificate of `other`, so the
        // handshake must fail before an HTTP request is sent.
        Edition untrusting = fixture::Through(other.Port(), QString());
        QNetworkAccessManager m;
        QVERIFY(Network::Configure(&m, untrusting));

        // Api takes the host name from the shared edition, but the proxy set on `m` decides where
        // the request goes, so it arrives at `other`. Both editions use the built-in hosts.
        const Fetched tls = Fetch(&m, QUrl(Api(QStringLiteral("player/"))));
        QVERIFY(tls.finished);
        QCOMPARE(tls.error, QNetworkReply::SslHandshakeFailedError);
        QVERIFY(!tls.sslErrors.isEmpty());
        // Zero stands for no HTTP answer at all.
        QCOMPARE(tls.status, 0);
        QVERIFY(tls.body.isEmpty());
        for (const remote::Request& r : other.Requests())
            QCOMPARE(r.method, QStringLiteral("CONNECT")); // nothing got through the tunnel

        // The same proxy answers plain HTTP, so it is the certificate that was refused.
        const Fetched plain = Fetch(&m, QUrl(fixture::MediumUrl(untrusting, 0, 599990)));
        // The medium is 600000 bytes long, so starting at 599990 leaves the last 10.
        QCOMPARE(plain.error, QNetworkReply::NoError);
        QVERIFY(plain.body == fixture::MediumBytes().right(10));
    }

    // Rows ask host dl1 for the medium from byte 500000 on. That leaves 100000 bytes, so the cuts
    // after 1000 and after 70000 both fall inside the body. Where `completes` is false the reply
    // must stay open, and the error column is not looked at.
    void scriptedBehaviour_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<bool>("completes");
        const QByteArray tail = fixture::MediumBytes().mid(500000);
        const QString http = QStringLiteral("http"), https = QStringLiteral("https");
        QTest::newRow("no rule") << http << QByteArray("{}") << 200 << int(QNetworkReply::NoError) << tail
                                 << QByteArray() << true;
        QTest::newRow("fixed status 404") << http << Q("{'rules':[{'host':'dl1','status':404}]}") << 404
                                          << int(QNetworkReply::ContentNotFoundError)
                                          << QByteArray("404 by script\n") << QByteArray() << true;
        QTest::newRow("fixed status 503") << https << Q("{'rules':[{'host':'dl1','status':503}]}") << 503
                                          << int(QNetworkReply::ServiceUnavailableError)
                                          << QByteArray("503 by script\n") << QByteArray() << true;
        // The manager must hand the redirect back instead of following it: the test wants the 302
        // itself, its body and its Location.
        QTest::newRow("redirect 302")
            << http << Q("{'rules':[{'host':'dl1','status':302,'location':'/moved'}]}") << 302
            << int(QNetworkReply::NoError) << QByteArray("302 by script\n") << QByteArray("/moved") << true;
        QTest::newRow("500") << https << Q("{'rules':[{'host':'dl1','status':500}]}") << 500
                             << int(QNetworkReply::InternalServerError) << QByteArray("500 by script\n")
                             << QByteArray() << true;
        // A dropped connection still finishes the reply, with an error. The status stays 200
        // because the headers had arrived before the cut, and the bytes received until then are
        // kept.
        QTest::newRow("drop after 1000")
            << http << Q("{'rules':[{'host':'dl1','drop_after':1000}]}") << 200
            << int(QNetworkReply::RemoteHostClosedError) << tail.left(1000) << QByteArray() << true;
        QTest::newRow("drop after 70000 over TLS")
            << https << Q("{'rules':[{'host':'dl1','drop_after':70000}]}") << 200
            << int(QNetworkReply::RemoteHostClosedError) << tail.left(70000) << QByteArray() << true;
        QTest::newRow("stall after 1000") << http << Q("{'rules':[{'host':'dl1','stall_after':1000}]}") << 200
                                          << 0 << tail.left(1000) << QByteArray() << false;
        QTest::newRow("stall before the body over TLS")
            << https << Q("{'rules':[{'host':'dl1','stall_after':0}]}") << 200 << 0 << QByteArray()
            << QByteArray() << false;
    }

    void scriptedBehaviour() {
        QFETCH(QString, scheme);
        QFETCH(QByteArray, script);
        QFETCH(int, status);
        QFETCH(int, error);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, location);
        QFETCH(bool, completes);
        sim->SetScript(ScriptOf(script));
        QString url = fixture::MediumUrl(edition, 1, 500000);
        // MediumUrl gives an address that begins with "http", so replacing four characters either
        // turns it into "https" or leaves it as it was.
        url.replace(0, 4, scheme);

        QNetworkReply* reply = manager->get(QNetworkRequest(QUrl(url)));
        QByteArray got;
        // Collected while they arrive, because a stalled reply does not finish and its part of the
        // body must be seen all the same.
        connect(reply, &QNetworkReply::readyRead, this, [&] { got += reply->readAll(); });
        if (completes) {
            QSignalSpy done(reply, &QNetworkReply::finished);
            // wait() notices just a signal that comes while it runs, so a reply that has already
            // finished is asked for first. The readAll after it takes what no readyRead has
            // delivered.
            QVERIFY(reply->isFinished() || done.wait(30000));
            got += reply->readAll();
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
            QCOMPARE(int(reply->error()), error);
            QCOMPARE(reply->rawHeader("Location"), location);
            QCOMPARE(got.size(), body.size());
            QVERIFY(got == body);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                                      status, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(got.size(), body.size(), 10000);
            // The right number of bytes is not yet a stall, since a slow transfer or a coming drop
            // looks the same at that moment. During 400 ms more neither a byte nor the end may
            // arrive.
            QTest::qWait(400);
            QVERIFY(!reply->isFinished());
            QCOMPARE(got.size(), body.size());
            QVERIFY(got == body);
            reply->abort();
        }
        reply->deleteLater();
        // The last record is the request itself. Over https a CONNECT may stand before it, or not,
        // when a tunnel from an earlier row is reused, so the number of records is not checked.
        QCOMPARE(sim->Requests().last().status, status);
        QCOMPARE(sim->Requests().last().scheme, scheme);
    }

    // The answers of a hostile or broken server: a length it never keeps, a body without end, a
    // range that is not the one asked for.
    void hostileFraming() {
        const QByteArray tail = fixture::MediumBytes().mid(500000);
        const qint64 size = fixture::MediumBytes().size();
        // Three rules for the same host, each good for one request: the first request uses up the
        // first rule, the next one gets the second, and so on. The requests below must therefore
        // start in this order.
        sim->SetScript(ScriptOf(Q("{'rules':[{'host':'dl1','length':99999999999999,'count':1},"
                                  "{'host':'dl1','endless':true,'count':1},"
                                  "{'host':'dl1','partial':true,'range_shift':-100,'count':1}]}")));
        const QUrl url(fixture::MediumUrl(edition, 1, 500000));

        QNetworkReply* lying = manager->get(QNetworkRequest(url));
        // There are 100000 bytes to send against the 99999999999999 announced, yet the reply must
        // come to an end. Which error it ends with is left open, and the first 1000 bytes of the
        // body are enough. The announced length needs 64 bits.
        QTRY_VERIFY_WITH_TIMEOUT(lying->isFinished(), 30000);
        QCOMPARE(lying->header(QNetworkRequest::ContentLengthHeader).toLongLong(), 99999999999999LL);
        QVERIFY(lying->readAll().startsWith(tail.left(1000)));
        lying->deleteLater();

        QNetworkReply* endless = manager->get(QNetworkRequest(url));
        QByteArray got;
        connect(endless, &QNetworkReply::readyRead, this, [&] { got += endless->readAll(); });
        // The tail has 100000 bytes, so passing 1148576 shows that data goes on more than 1 MiB
        // beyond the end of the file. The filler starts right after the tail, at index 100000, and
        // no length header gives the client a warning.
        QTRY_VERIFY_WITH_TIMEOUT(got.size() > tail.size() + (1 << 20), 30000);
        QVERIFY(!endless->header(QNetworkRequest::ContentLengthHeader).isValid());
        QVERIFY(got.startsWith(tail));
        QCOMPARE(got.at(tail.size()), 'x');
        QVERIFY(!endless->isFinished());
        endless->abort();
        endless->deleteLater();

        QNetworkReply* partial = manager->get(QNetworkRequest(url));
        QTRY_VERIFY_WITH_TIMEOUT(partial->isFinished(), 30000);
        QCOMPARE(partial->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 206);
        // Asked for from 500000, the true range would be 500000-599999. Shifted by -100 the header
        // says "bytes 499900-599899/600000", where size - 101 is the last index less 100. The body
        // is not shifted, so header and bytes disagree.
        QCOMPARE(partial->rawHeader("Content-Range"), QByteArray("bytes 499900-") +
                                                          QByteArray::number(size - 101) + '/' +
                                                          QByteArray::number(size));
        QVERIFY(partial->readAll() == tail);
        partial->deleteLater();
    }

    // From byte 200000 on there are 400000 bytes, about four seconds at this rate: long enough to
    // look at the transfer halfway and then let it finish.
    void throttleHoldsTheTransferBack() {
        const qint64 rate = 100000;
        sim->SetScript(ScriptOf(Q("{'rules':[{'host':'dl4','throttle':100000}]}")));
        const QByteArray tail = fixture::MediumBytes().mid(200000);
        QElapsedTimer clock;
        clock.start();
        QNetworkReply* reply = manager->get(QNetworkRequest(QUrl(fixture::MediumUrl(edition, 4, 200000))));
        QByteArray got;
        connect(reply, &QNetworkReply::readyRead, this, [&] { got += reply->readAll(); });
        QTRY_VERIFY_WITH_TIMEOUT(!got.isEmpty(), 10000);
        // Half a second at the rate is some 50000 of the 400000 bytes, so a reply that is complete
        // by now was not held back.
        QTest::qWait(500);
        QVERIFY(!reply->isFinished());
        QVERIFY(got.size() < tail.size());

        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(reply->isFinished() || done.wait(30000));
        got += reply->readAll();
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QVERIFY(got == tail);
        // The simulator never sends ahead of the rate, so the whole tail cannot take less time.
        QVERIFY(clock.elapsed() >= tail.size() * 1000 / rate * 9 / 10);
        reply->deleteLater();
    }

    // A burst goes out at once; then the rate holds the rest back.
    void burstComesFirstThenTheRate() {
        sim->SetScript(ScriptOf(Q("{'rules':[{'host':'dl4','throttle':1000,'burst':60000}]}")));
        QNetworkReply* reply = manager->get(QNetworkRequest(QUrl(fixture::MediumUrl(edition, 4, 0))));
        QByteArray got;
        connect(reply, &QNetworkReply::readyRead, this, [&] { got += reply->readAll(); });
        // Sixty seconds' worth at the rate alone.
        QTRY_VERIFY_WITH_TIMEOUT(got.size() >= 60000, 10000);
        // The rate adds about 500 bytes in this time. The 10000 allowed stand for ten seconds of
        // it, which covers a slow machine, while a transfer without a rate would run on towards
        // 600000.
        QTest::qWait(500);
        QVERIFY2(got.size() < 60000 + 10000, qPrintable(QString::number(got.size())));
        // How much has arrived depends on timing, so the comparison goes as far as the bytes do.
        QCOMPARE(got, fixture::MediumBytes().left(got.size()));
        reply->abort();
        reply->deleteLater();
    }

    // `shaped` tells whether the rule should apply to the address. The pair dl7 and dl17 checks
    // that a host number is compared whole, not by its ending. The two path rows share host and
    // rule host and differ in the path of the address alone.
    void ruleMatching_data() {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("shaped");
        const Edition e = Edition::Load(QString());
        const QString dl7 = fixture::MediumUrl(e, 7, 599000), dl17 = fixture::MediumUrl(e, 17, 599000);
        const QString update =
            QStringLiteral("https://%1/player/?p=2&v=32&u=%2").arg(e.serviceHost, e.publisherId);
        const QString picture =
            QStringLiteral("https://%1/img/cover.jpg?p=2&v=32&u=%2").arg(e.serviceHost, e.publisherId);
        const QString support =
            QStringLiteral("http://%1/%2/%3").arg(e.supportHost, fixture::kLid, fixture::kCid);
        QTest::newRow("any host") << Q("{'host':'*'}") << support << true;
        QTest::newRow("host name") << Q("{'host':'%1'}").replace("%1", e.serviceHost.toLatin1()) << update
                                   << true;
        QTest::newRow("service role") << Q("{'host':'service'}") << update << true;
        QTest::newRow("every delivery host") << Q("{'host':'dl'}") << dl7 << true;
        QTest::newRow("that delivery host") << Q("{'host':'dl7'}") << dl7 << true;
        QTest::newRow("another delivery host") << Q("{'host':'dl7'}") << dl17 << false;
        QTest::newRow("support role") << Q("{'host':'support'}") << support << true;
        QTest::newRow("web role is not support") << Q("{'host':'web'}") << support << false;
        QTest::newRow("path prefix matches") << Q("{'host':'service','path':'/img/'}") << picture << true;
        QTest::newRow("path prefix differs") << Q("{'host':'service','path':'/img/'}") << update << false;
    }

    void ruleMatching() {
        QFETCH(QByteArray, rule);
        QFETCH(QString, url);
        QFETCH(bool, shaped);
        // The status goes in before the closing brace: {"host":"dl7"} becomes
        // {"host":"dl7","status":418}. The number 418 is one the simulator gives in these rows by
        // rule alone, so it marks a match.
        rule.insert(rule.size() - 1, Q(",'status':418"));
        sim->SetScript(ScriptOf("{\"rules\":[" + rule + "]}"));
        const Fetched f = Fetch(manager.get(), QUrl(url));
        QVERIFY(f.finished);
        QCOMPARE(f.status == 418, shaped);
        // Without this a row whose address fails for another reason, say with a 502, would pass as
        // "not shaped".
        QVERIFY(f.status == 418 || f.status == 200);
    }

    // Rules for the same host are taken in list order until their count is spent: the first
    // request gets 500, the next two 302, and the fourth finds no rule left and is served
    // normally.
    void countedRulesAreUsedUp() {
        sim->SetScript(ScriptOf(Q("{'rules':[{'host':'dl2','status':500,'count':1},"
                                  "{'host':'dl2','status':302,'count':2}]}")));
        QList<int> statuses;
        for (int i = 0; i < 4; ++i)
            statuses << Fetch(manager.get(), QUrl(fixture::MediumUrl(edition, 2, 599000))).status;
        QCOMPARE(statuses, (QList<int>{500, 302, 302, 200}));
    }

    // Bodies for the service's POST address, good and bad. An exam check, kind 50, is answered
    // with an x-wait header, "0" unless the script sets one. The other rows expect that value to
    // be empty.
    void serviceKinds_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("publisher");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("xWait");
        const QByteArray lid = Id(fixture::kLid), cid = Id(fixture::kCid);
        const QByteArray content = Id("64b7f3a2c91e4d0012ac0002"), exam = Id("64b7f3a2c91e4d0012ac0004");
        const QByteArray spans = QByteArray::fromHex("0000000c0014001e");
        // 26 bytes: an id of 12, one byte, another id of 12 and one byte. The last is added as a
        // char because a string literal holding just a zero would count as empty and add nothing.
        const QByteArray result = exam + '\x01' + Id("64b7f3a2c91e4d0012ae0001") + '\x00';
        QTest::newRow("watched spans")
            << QByteArray("{}") << QString() << Envelope(110, 2, lid + cid + content + spans) << 200
            << QByteArray();
        QTest::newRow("exam result") << QByteArray("{}") << QString() << Envelope(111, 2, lid + cid + result)
                                     << 200 << QByteArray();
        QTest::newRow("exam check, no wait")
            << QByteArray("{}") << QString() << Envelope(50, 2, lid + exam) << 200 << QByteArray("0");
        QTest::newRow("exam check, scripted wait")
            << Q("{'x_wait':120}") << QString() << Envelope(50, 2, lid + exam) << 200 << QByteArray("120");
        // The same content as the first row under another version number, so the version is what
        // is refused.
        QTest::newRow("envelope version 3")
            << QByteArray("{}") << QString() << Envelope(110, 3, lid + cid + content + spans) << 400
            << QByteArray();
        QTest::newRow("unknown kind")
            << QByteArray("{}") << QString() << Envelope(99, 2, lid + cid) << 400 << QByteArray();
        QTest::newRow("report without its item")
            << QByteArray("{}") << QString() << Envelope(110, 2, lid) << 400 << QByteArray();
        // The body is the accepted one of the first row. The 403 comes from the `u` in the
        // address, which is not the edition's publisher.
        QTest::newRow("another publisher")
            << QByteArray("{}") << QStringLiteral("000000000000000000000000")
            << Envelope(110, 2, lid + cid + content + spans) << 403 << QByteArray();
    }

    void serviceKinds() {
        QFETCH(QByteArray, script);
        QFETCH(QString, publisher);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, xWait);
        sim->SetScript(ScriptOf(script));
        const Fetched f = Fetch(manager.get(), QUrl(Api(QString(), publisher)), true, body);
        QVERIFY(f.finished);
        QCOMPARE(f.status, status);
        QCOMPARE(f.Header("x-wait"), xWait);

        // Taken from the end of the record, as a CONNECT may stand before the POST.
        const remote::Request& r = sim->Requests().last();
        QCOMPARE(r.method, QStringLiteral("POST"));
        QCOMPARE(r.scheme, QStringLiteral("https"));
        QCOMPARE(r.role, Role::Service);
        QCOMPARE(r.path, QStringLiteral("/"));
        QCOMPARE(r.Query(QStringLiteral("p")), QStringLiteral("2"));
        QCOMPARE(r.Query(QStringLiteral("v")), QStringLiteral("32"));
        QCOMPARE(r.Query(QStringLiteral("u")), publisher.isEmpty() ? edition.publisherId : publisher);
        QCOMPARE(r.headers.value(QStringLiteral("content-type")), QStringLiteral("application/octet-stream"));
        QCOMPARE(r.body, body);
        // A char may be signed, so a kind from 128 up would come out negative without the step
        // through quint8. The kinds used here stay below that.
        QCOMPARE(r.kind, static_cast<int>(static_cast<quint8>(body.at(0))));
        QCOMPARE(r.status, status);
    }

    // The service holds revision 1700000000000. A stored revision below it, even by one, brings
    // the course along; the same or a higher one brings an answer without it. An unknown course is
    // a 404.
    void courseRefresh_data() {
        QTest::addColumn<QByteArray>("cid");
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("withCourse");
        QTest::newRow("never refreshed") << Id(fixture::kCid) << qint64(0) << 200 << true;
        QTest::newRow("one revision behind") << Id(fixture::kCid) << qint64(1699999999999) << 200 << true;
        QTest::newRow("up to date") << Id(fixture::kCid) << qint64(1700000000000) << 200 << false;
        QTest::newRow("newer than the service") << Id(fixture::kCid) << qint64(1800000000000) << 200 << false;
        QTest::newRow("unknown course") << Id("64b7f3a2c91e4d0012abffff") << qint64(0) << 404 << false;
    }

    void courseRefresh() {
        QFETCH(QByteArray, cid);
        QFETCH(qint64, stored);
        QFETCH(int, status);
        QFETCH(bool, withCourse);
        // After kind and version come the two ids and the stored revision in eight bytes.
        const QByteArray body = Envelope(11, 2, Id(fixture::kLid) + cid + Sync(stored));
        const Fetched f = Fetch(manager.get(), QUrl(Api()), true, body);
        QVERIFY(f.finished);
        QCOMPARE(f.status, status);
        QCOMPARE(sim->Requests().last().kind, 11);
        QCOMPARE(sim->Requests().last().body, body);
        // The 404 row ends here, as the checks below need a JSON answer.
        if (status != 200)
            return;

        const QJsonObject answer = QJsonDocument::fromJson(f.body).object();
        const QString folder = root.path() + QLatin1Char('/') + fixture::kLid;
        const QJsonObject course =
            ReadJson(folder + QLatin1Char('/') + fixture::kCid + QStringLiteral(".json"));
        // Being up to date leaves out just "crs". The revision in "sec" and the learner's part in
        // "lcn" are expected in both cases.
        QCOMPARE(answer.contains(QStringLiteral("crs")), withCourse);
        if (withCourse) {
            const QJsonObject crs = answer.value(QStringLiteral("crs")).toObject();
            QCOMPARE(crs.value(QStringLiteral("info")), course.value(QStringLiteral("info")));
            QCOMPARE(crs.value(QStringLiteral("data")), course.value(QStringLiteral("data")));
            // Keeps the comparison above from passing on two missing values, which is what an
            // unreadable course file would give.
            QVERIFY(crs.value(QStringLiteral("data")).toArray().size() > 5);
        }
        // "sec" is base64, and its first eight bytes are the service's revision, highest byte
        // first as in Sync. What follows them is not checked here.
        const QByteArray sec =
            QByteArray::fromBase64(answer.value(QStringLiteral("sec")).toString().toLatin1());
        QVERIFY(sec.size() >= 8);
        qint64 revision = 0;
        QDataStream(sec.left(8)) >> revision;
        QCOMPARE(revision, qint64(1700000000000));
        const QJsonObject lcn = answer.value(QStringLiteral("lcn")).toObject();
        QCOMPARE(lcn.value(QStringLiteral("data")).toObject(),
                 ReadJson(folder + QStringLiteral("/user.json")));
        QCOMPARE(lcn.value(QStringLiteral("info")).toObject(),
                 ReadJson(folder + QStringLiteral("/info.json")));
        // Guards the comparison with user.json in the same way: two empty objects would be equal
        // but hold no "exams".
        QVERIFY(lcn.value(QStringLiteral("data")).toObject().contains(QStringLiteral("exams")));
    }

    // GET addresses of the service, told apart by the path put before the query. Bodies are given
    // for the 200 rows; for the others the status is what counts.
    void serviceGets_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("piece");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("update check")
            << QByteArray("{}") << QStringLiteral("player/") << 200 << QByteArray("32-32");
        QTest::newRow("scripted update check")
            << Q("{'update':'33-35'}") << QStringLiteral("player/") << 200 << QByteArray("33-35");
        QTest::newRow("picture") << QByteArray("{}") << QStringLiteral("img/cover.jpg") << 200
                                 << fixture::PictureBytes();
        QTest::newRow("missing picture")
            << QByteArray("{}") << QStringLiteral("img/none.jpg") << 404 << QByteArray();
        // Decoded, the path leads from the picture folder to the user.json of the sample course, a
        // file that exists under the root. The 404 therefore shows a refusal, not a missing file.
        // arg fills %1, the lowest marker, and leaves both "%2F" as they are.
        QTest::newRow("climbing out of the pictures")
            << QByteArray("{}") << QStringLiteral("img/..%2F%1%2Fuser.json").arg(fixture::kLid) << 404
            << QByteArray();
        QTest::newRow("nothing there") << QByteArray("{}") << QStringLiteral("admin/") << 404 << QByteArray();
    }

    void serviceGets() {
        QFETCH(QByteArray, script);
        QFETCH(QString, piece);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        sim->SetScript(ScriptOf(script));
        // StrictMode makes QUrl reject a malformed address where the default mode would try to
        // repair it.
        const Fetched f = Fetch(manager.get(), QUrl(Api(piece), QUrl::StrictMode));
        QVERIFY(f.finished);
        QCOMPARE(f.status, status);
        if (status == 200)
            QVERIFY(f.body == body);
        QCOMPARE(sim->Requests().last().role, Role::Service);
        QCOMPARE(sim->Requests().last().method, QStringLiteral("GET"));
    }

    // Pages outside the service. No file is written for the help page, whose answer names the path
    // asked for, while "/player/" must show the file that the test puts under the root.
    void sites_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contains");
        const Edition e = Edition::Load(QString());
        QTest::newRow("help page") << QStringLiteral("https://%1/player/help/downloads").arg(e.webHost) << 200
                                   << QByteArray("/player/help/downloads");
        QTest::newRow("page from the root") << QStringLiteral("https://%1/player/").arg(e.webHost) << 200
                                            << QByteArray("player page from the root");
        QTest::newRow("support page")
            << QStringLiteral("https://%1/%2/%3").arg(e.supportHost, fixture::kLid, fixture::kCid) << 200
            << QByteArray(fixture::kCid);
        // Uses plain http on purpose: over https the refusal would hit the CONNECT, and the body
        // could not be read as a page. tunnelsOnlyToKnownHosts covers that case.
        QTest::newRow("unknown host")
            << QStringLiteral("http://elsewhere.example/") << 502 << QByteArray("unknown host");
    }

    void sites() {
        QFETCH(QString, url);
        QFETCH(int, status);
        QFETCH(QByteArray, contains);
        // Written before the fetch and anew for each row, so no row depends on another having run.
        // QFile does not create folders, hence mkpath.
        QDir().mkpath(root.path() + QStringLiteral("/web/player"));
        QFile page(root.path() + QStringLiteral("/web/player/index.html"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<p>player page from the root</p>");
        page.close();
        const Fetched f = Fetch(manager.get(), QUrl(url));
        QVERIFY(f.finished);
        QCOMPARE(f.status, status);
        QVERIFY2(f.body.contains(contains), f.body.constData());
    }

    // The refusal must come at the CONNECT: one record with status 502, and no request inside a
    // tunnel after it.
    void tunnelsOnlyToKnownHosts() {
        const Fetched f = Fetch(manager.get(), QUrl(QStringLiteral("https://elsewhere.example/")));
        QVERIFY(f.finished);
        QVERIFY(f.error != QNetworkReply::NoError);
        QCOMPARE(sim->Requests().size(), 1);
        QCOMPARE(sim->Requests().front().method, QStringLiteral("CONNECT"));
        QCOMPARE(sim->Requests().front().status, 502);
    }

    // The parser is strict, so that a slip in a script shows up as an error and not as a rule that
    // quietly does nothing. Unknown keys, wrong types, fractions and numbers out of range are
    // refused.
    void scriptParsing_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << QByteArray("{}") << true;
        QTest::newRow("everything")
            << Q("{'update':'30-35','x_wait':60,'rules':[{'host':'dl1','path':'/a','status':302,"
                 "'location':'http://x/','throttle':5,'drop_after':7,'stall_after':6,'count':2}]}")
            << true;
        QTest::newRow("not JSON") << QByteArray("rules") << false;
        QTest::newRow("not an object") << QByteArray("[]") << false;
        QTest::newRow("unknown key") << Q("{'rule':[]}") << false;
        QTest::newRow("misspelt rule key") << Q("{'rules':[{'host':'dl1','stal_after':3}]}") << false;
        QTest::newRow("rule without host") << Q("{'rules':[{'status':500}]}") << false;
        QTest::newRow("rule not an object") << Q("{'rules':[7]}") << false;
        QTest::newRow("status out of range") << Q("{'rules':[{'host':'dl1','status':42}]}") << false;
        QTest::newRow("negative throttle") << Q("{'rules':[{'host':'dl1','throttle':-5}]}") << false;
        QTest::newRow("negative burst") << Q("{'rules':[{'host':'dl1','throttle':5,'burst':-1}]}") << false;
        QTest::newRow("fraction of a byte") << Q("{'rules':[{'host':'dl1','drop_after':1.5}]}") << false;
        // Zero is refused for a count, as such a rule could not apply to a request.
        QTest::newRow("count of none") << Q("{'rules':[{'host':'dl1','count':0}]}") << false;
        QTest::newRow("wait as text") << Q("{'x_wait':'120'}") << false;
        QTest::newRow("update as a number") << Q("{'update':3232}") << false;
        // Zero is a valid length and a range may shift backwards, while the row below refuses a
        // length under zero.
        QTest::newRow("hostile framing")
            << Q("{'rules':[{'host':'dl1','length':0,'endless':true,'partial':true,'range_shift':-7}]}")
            << true;
        QTest::newRow("negative length") << Q("{'rules':[{'host':'dl1','length':-1}]}") << false;
    }

    void scriptParsing() {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QString problem;
        const remote::Script s = remote::Script::FromJson(json, &problem);
        // An empty `problem` is the sign of success; the returned script does not tell.
        QCOMPARE(problem.isEmpty(), valid);
        // The row that sets many keys at once also checks that each value landed in its own field.
        // The three byte counts differ, 5, 7 and 6, so a mix-up between them would show.
        if (QByteArray(QTest::currentDataTag()) == "everything") {
            QCOMPARE(s.update, QByteArray("30-35"));
            QCOMPARE(s.xWait, 60);
            QCOMPARE(s.rules.size(), 1);
            const remote::Rule& r = s.rules.front();
            QCOMPARE(r.host, QStringLiteral("dl1"));
            QCOMPARE(r.path, QStringLiteral("/a"));
            QCOMPARE(r.status, 302);
            QCOMPARE(r.location, QStringLiteral("http://x/"));
            QCOMPARE(r.throttle, qint64(5));
            QCOMPARE(r.dropAfter, qint64(7));
            QCOMPARE(r.stallAfter, qint64(6));
            QCOMPARE(r.count, 2);
        }
    }

    // Takes the tool through a whole run: hosts and script go in by file, the port, the CA and an
    // edition file come out, requests go through that edition, and after the shutdown the log must
    // hold them.
    void commandLine() {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        // Hosts of another edition, to see that the tool takes them from TARNEL_EDITION.
        const QString hostsIni = work.filePath(QStringLiteral("hosts.ini"));
        QFile hosts(hostsIni);
        QVERIFY(hosts.open(QIODevice::WriteOnly));
        hosts.write("[edition]\nservice_host=svc.demo.test\npublisher_id=0123456789abcdef01234567\n"
                    "web_host=www.demo.test\nsupport_host=help.demo.test\ncdn_domain=cdn.demo.test\n");
        hosts.close();
        const QString scriptFile = work.filePath(QStringLiteral("script.json"));
        QFile script(scriptFile);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(Q("{'update':'30-35','x_wait':45,'rules':[{'host':'dl3','status':302}]}"));
        script.close();

        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARNEL_EDITION"), hostsIni);
        tool.setProcessEnvironment(env);
        // Messages on the tool's standard error go straight to the test's own, where a failed
        // start can be read. Standard output stays with QProcess for the two lines below.
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString logFile = work.filePath(QStringLiteral("requests.jsonl"));
        const QString editionFile = work.filePath(QStringLiteral("edition.ini"));
        // Port 0 asks the system for a free one, so runs side by side do not collide. The tool
        // prints the port it got.
        tool.start(qEnvironmentVariable("TARNEL_BIN_DIR") + QStringLiteral("/tarnel-remote"),
                   {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--root"), root.path(),
                    QStringLiteral("--script"), scriptFile, QStringLiteral("--log"), logFile,
                    QStringLiteral("--write-edition"), editionFile});
        QVERIFY(tool.waitForStarted());
        QStringList lines;
        // Ends after two lines, or when the tool exits or is silent for 60 s, and then the count
        // below fails. canReadLine leaves a line that has arrived in part for the next round.
        while (lines.size() < 2 && tool.waitForReadyRead(60000)) {
            while (tool.canReadLine())
                lines << QString::fromUtf8(tool.readLine()).trimmed();
        }
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith(QLatin1String("port ")));
        // mid(5) skips "port ". toUInt gives 0 for text that is no number, which the next check
        // catches.
        const quint16 port = static_cast<quint16>(lines[0].mid(5).toUInt());
        QVERIFY(port > 0);
        QVERIFY(lines[1].startsWith(QLatin1String("ca ")));
        const QString caFile = lines[1].mid(3);
        QVERIFY(QFileInfo(caFile).isFile());

        // The edition written by the tool must join both sides: the hosts it read from
        // TARNEL_EDITION, and the proxy address and CA file it made itself.
        const Edition demo = Edition::Load(editionFile);
        QCOMPARE(demo.serviceHost, QStringLiteral("svc.demo.test"));
        QCOMPARE(demo.proxy, QStringLiteral("http://127.0.0.1:%1").arg(port));
        QCOMPARE(demo.caFile, caFile);
        QNetworkAccessManager m;
        QVERIFY(Network::Configure(&m, demo));
        const QString api = QStringLiteral("https://svc.demo.test/%1?p=2&v=32&u=0123456789abcdef01234567");
        const Fetched update = Fetch(&m, QUrl(api.arg(QStringLiteral("player/"))));
        QCOMPARE(update.error, QNetworkReply::NoError);
        QCOMPARE(update.body, QByteArray("30-35"));
        const QByteArray check = Envelope(50, 2, Id(fixture::kLid) + Id("64b7f3a2c91e4d0012ac0004"));
        // An empty piece gives the path "/", where the service takes its POST requests. The 45
        // comes from the script file.
        QCOMPARE(Fetch(&m, QUrl(api.arg(QString())), true, check).Header("x-wait"), QByteArray("45"));
        // The rule names dl3, so host 3 redirects while host 0 serves the medium from byte 10 on.
        QCOMPARE(Fetch(&m, QUrl(fixture::MediumUrl(demo, 3, 10))).status, 302);
        const Fetched medium = Fetch(&m, QUrl(fixture::MediumUrl(demo, 0, 10)));
        QVERIFY(medium.body == fixture::MediumBytes().mid(10));

        // On Unix this sends SIGTERM. A tool that did not handle it would be reported as crashed,
        // so the normal exit with code 0 shows an orderly shutdown.
        tool.terminate();
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(caFile)); // the temporary CA goes with the tool

        QFile log(logFile);
        // Read after the tool has ended, when it can add no more records.
        QVERIFY(log.open(QIODevice::ReadOnly));
        QList<QJsonObject> logged;
        // One JSON object a line. The last newline leaves an empty piece after it, which is
        // skipped.
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (!line.isEmpty())
                logged << QJsonDocument::fromJson(line).object();
        }
        bool sawRedirect = false, sawCheck = false;
        for (const QJsonObject& o : logged) {
            // The default of -1 keeps entries without a host number from matching. One request
            // went to host 3, so one entry decides the flag.
            if (o.value(QStringLiteral("host_number")).toInt(-1) == 3) {
                sawRedirect =
                    o.value(QStringLiteral("status")).toInt() == 302 &&
                    o.value(QStringLiteral("query")).toString() == QStringLiteral("bytes=10&r=0&f=3&v=32");
            }
            if (o.value(QStringLiteral("kind")).toInt() == 50) {
                // The log holds the body as base64, so the bytes sent are encoded the same way
                // before comparing. The scheme shows that the entry is the request inside the
                // tunnel.
                sawCheck =
                    o.value(QStringLiteral("body")).toString() == QString::fromLatin1(check.toBase64()) &&
                    o.value(QStringLiteral("scheme")).toString() == QStringLiteral("https");
            }
        }
        QVERIFY(sawRedirect);
        QVERIFY(sawCheck);
    }
};

// Starts a QCoreApplication, which has the event loop the network needs and gets by without a
// display.
QTEST_GUILESS_MAIN(TestRemote)
#include "tst_remote.moc"
