#include "support/Fetch.h"
#include "support/SampleCourse.h"

#include "base/Network.h"
#include "tools/tarnel-remote/Simulator.h"

#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestNetwork : public QObject {
    Q_OBJECT

    QTemporaryDir root;
    std::unique_ptr<remote::Simulator> a, b;
    QByteArray savedHttp, savedHttps, savedNo;

    static QString ProxyOf(const remote::Simulator& s) {
        return QStringLiteral("http://127.0.0.1:%1").arg(s.Port());
    }

private slots:
    void initTestCase() {
        QVERIFY(root.isValid());
        QVERIFY(fixture::MakeRoot(root.path()));
        a = std::make_unique<remote::Simulator>(Edition::Load(QString()), root.path());
        b = std::make_unique<remote::Simulator>(Edition::Load(QString()), root.path());
        for (remote::Simulator* s : {a.get(), b.get()}) {
            const QString problem = s->Start();
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
        savedHttp = qgetenv("http_proxy");
        savedHttps = qgetenv("https_proxy");
        savedNo = qgetenv("no_proxy");
        qunsetenv("no_proxy");
    }

    void cleanupTestCase() {
        qputenv("http_proxy", savedHttp);
        qputenv("https_proxy", savedHttps);
        qputenv("no_proxy", savedNo);
    }

    void init() {
        a->ClearRequests();
        b->ClearRequests();
    }

    void proxySetting_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        const int http = QNetworkProxy::HttpProxy, socks = QNetworkProxy::Socks5Proxy,
                  none = QNetworkProxy::NoProxy;
        QTest::newRow("direct") << "direct" << true << none << "" << 0 << ""
                                << "";
        QTest::newRow("http URL") << "http://127.0.0.1:3128" << true << http << "127.0.0.1" << 3128 << ""
                                  << "";
        QTest::newRow("no scheme") << "proxy.lan:3128" << true << http << "proxy.lan" << 3128 << ""
                                   << "";
        QTest::newRow("no port") << "http://proxy.lan/" << true << http << "proxy.lan" << 8080 << ""
                                 << "";
        QTest::newRow("socks with user")
            << "socks5://ann:s3cret@10.0.0.1" << true << socks << "10.0.0.1" << 1080 << "ann"
            << "s3cret";
        QTest::newRow("other scheme") << "ftp://proxy.lan:21" << false << 0 << "" << 0 << ""
                                      << "";
        QTest::newRow("with a path") << "http://proxy.lan:3128/x" << false << 0 << "" << 0 << ""
                                     << "";
        QTest::newRow("no host") << "http://:3128" << false << 0 << "" << 0 << ""
                                 << "";
        QTest::newRow("bad port") << "http://proxy.lan:99999" << false << 0 << "" << 0 << ""
                                  << "";
    }

    void proxySetting() {
        QFETCH(QString, setting);
        QFETCH(bool, ok);
        QFETCH(int, type);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, user);
        QFETCH(QString, password);
        bool valid = !ok;
        const QNetworkProxy p = Network::ProxyFromSetting(setting, &valid);
        QCOMPARE(valid, ok);
        if (!ok)
            return;
        QCOMPARE(int(p.type()), type);
        QCOMPARE(p.hostName(), host);
        QCOMPARE(int(p.port()), port);
        QCOMPARE(p.user(), user);
        QCOMPARE(p.password(), password);
    }

    void editionReadsTheNetworkGroup_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("caFile"); // relative to the INI's folder when not absolute
        QTest::newRow("none") << QByteArray("[edition]\nweb_host=w.example\n") << ""
                              << "";
        QTest::newRow("absolute CA")
            << QByteArray("[network]\nproxy=http://127.0.0.1:9\nca_file=/etc/tarnel/ca.pem\n")
            << "http://127.0.0.1:9"
            << "/etc/tarnel/ca.pem";
        QTest::newRow("relative CA") << QByteArray("[network]\nproxy=direct\nca_file=certs/ca.pem\n")
                                     << "direct"
                                     << "certs/ca.pem";
    }

    void editionReadsTheNetworkGroup() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, proxy);
        QFETCH(QString, caFile);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("edition.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
        f.close();
        const Edition e = Edition::Load(path);
        QCOMPARE(e.proxy, proxy);
        QCOMPARE(e.caFile,
                 caFile.isEmpty() || caFile.startsWith(QLatin1Char('/')) ? caFile : dir.filePath(caFile));
        QCOMPARE(e.serviceHost, Edition::Load(QString()).serviceHost);
    }

    void configureSetsTheManagersProxy_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("type");
        QTest::newRow("system") << "" << true << int(QNetworkProxy::DefaultProxy);
        QTest::newRow("direct") << "direct" << true << int(QNetworkProxy::NoProxy);
        QTest::newRow("explicit") << "http://127.0.0.1:3128" << true << int(QNetworkProxy::HttpProxy);
        QTest::newRow("unusable") << "gopher://x" << false << int(QNetworkProxy::DefaultProxy);
    }

    void configureSetsTheManagersProxy() {
        QFETCH(QString, setting);
        QFETCH(bool, ok);
        QFETCH(int, type);
        Edition e = Edition::Load(QString());
        e.proxy = setting;
        QNetworkAccessManager m;
        m.setProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("left.over"), 1));
        QCOMPARE(Network::Configure(&m, e), ok);
        QCOMPARE(int(m.proxy().type()), type);
        QCOMPARE(m.redirectPolicy(), QNetworkRequest::ManualRedirectPolicy);
    }

    void unreadableCaFileIsReported_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not PEM") << QByteArray("just text\n");
    }

    void unreadableCaFileIsReported() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        Edition e = Edition::Load(QString());
        e.caFile = dir.filePath(QStringLiteral("ca.pem"));
        if (!content.isEmpty()) {
            QFile f(e.caFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const QList<QSslCertificate> before = QSslConfiguration::defaultConfiguration().caCertificates();
        QNetworkAccessManager m;
        QVERIFY(!Network::Configure(&m, e));
        QCOMPARE(QSslConfiguration::defaultConfiguration().caCertificates(), before);
    }

    void extraCaJoinsTheSystemRoots() {
        const QList<QSslCertificate> roots = QSslConfiguration::systemCaCertificates();
        QVERIFY2(!roots.isEmpty(), "the machine has no system CA certificates to keep");
        QFile caFile(a->CaFile());
        QVERIFY(caFile.open(QIODevice::ReadOnly));
        const QSslCertificate ca(caFile.readAll(), QSsl::Pem);
        QVERIFY(!ca.isNull());

        QVERIFY(Network::TrustCaFile(a->CaFile()));
        const QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        const QList<QSslCertificate> trusted = conf.caCertificates();
        QVERIFY(trusted.contains(ca));
        for (const QSslCertificate& r : roots)
            QVERIFY2(trusted.contains(r), qPrintable(r.subjectDisplayName()));
        QCOMPARE(conf.peerVerifyMode(), QSslSocket::VerifyPeer);

        QVERIFY(Network::TrustCaFile(a->CaFile()));
        QCOMPARE(QSslConfiguration::defaultConfiguration().caCertificates().size(), trusted.size());
    }

    void systemProxyComesFromTheEnvironmentPerRequest() {
        QVERIFY(Network::TrustCaFile(a->CaFile()));
        QVERIFY(Network::TrustCaFile(b->CaFile()));
        const Edition e = Edition::Load(QString()); // no proxy setting: the system's configuration
        QNetworkAccessManager m;
        QVERIFY(Network::Configure(&m, e));
        const QUrl medium(fixture::MediumUrl(e, 0, 599000));

        qputenv("http_proxy", ProxyOf(*a).toLatin1());
        QVERIFY(Fetch(&m, medium).body == fixture::MediumBytes().mid(599000));
        QCOMPARE(a->Requests().size(), 1);
        QCOMPARE(b->Requests().size(), 0);

        // Changed while the program runs: the next request already goes the new way.
        qputenv("http_proxy", ProxyOf(*b).toLatin1());
        QVERIFY(Fetch(&m, medium).body == fixture::MediumBytes().mid(599000));
        QCOMPARE(a->Requests().size(), 1);
        QCOMPARE(b->Requests().size(), 1);
        QCOMPARE(b->Requests().front().Query(QStringLiteral("bytes")), QStringLiteral("599000"));

        qputenv("https_proxy", ProxyOf(*a).toLatin1());
        const Fetched update = Fetch(
            &m, QUrl(QStringLiteral("https://%1/player/?p=2&v=32&u=%2").arg(e.serviceHost, e.publisherId)));
        QCOMPARE(update.error, QNetworkReply::NoError);
        QCOMPARE(update.body, QByteArray("32-32"));
        QCOMPARE(a->Requests().size(), 3);
        QCOMPARE(a->Requests().at(1).method, QStringLiteral("CONNECT"));
        QCOMPARE(a->Requests().at(2).scheme, QStringLiteral("https"));
        QCOMPARE(b->Requests().size(), 1);
    }

    void explicitProxyWinsOverTheEnvironment() {
        // Port 1 on loopback refuses; were the environment used, the request would fail.
        qputenv("http_proxy", "http://127.0.0.1:1");
        qputenv("https_proxy", "http://127.0.0.1:1");
        QNetworkAccessManager m;
        const Edition e = fixture::Through(a->Port(), a->CaFile());
        QVERIFY(Network::Configure(&m, e));
        const Fetched f = Fetch(&m, QUrl(fixture::MediumUrl(e, 5, 599990)));
        QCOMPARE(f.error, QNetworkReply::NoError);
        QVERIFY(f.body == fixture::MediumBytes().right(10));
        QCOMPARE(a->Requests().size(), 1);
        QCOMPARE(a->Requests().front().hostNumber, 5);

        // And the environment really is used without the setting.
        QNetworkAccessManager system;
        QVERIFY(Network::Configure(&system, Edition::Load(QString())));
        const Fetched refused = Fetch(&system, QUrl(fixture::MediumUrl(e, 5, 599990)));
        // Refused by the dead proxy; going direct would have failed to find the host instead.
        QVERIFY2(refused.error == QNetworkReply::ConnectionRefusedError ||
                     refused.error == QNetworkReply::ProxyConnectionRefusedError,
                 qPrintable(QString::number(refused.error)));
        QCOMPARE(a->Requests().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestNetwork)
#include "tst_network.moc"
