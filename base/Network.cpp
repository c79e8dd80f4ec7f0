#include "base/Network.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>
#include <algorithm>
#include <future>
#include <mutex>

namespace Network {

namespace {

// The trusted set is shared by every thread's manager; two clients configuring at once must not
// lose each other's additions. Guards `roots` too.
std::mutex trustLock;
// The system's roots as Prefetch began reading them; taken by the first TrustCaFile that needs them.
std::future<QList<QSslCertificate>> roots;

// The one file in which the distributions gather their roots (Debian and Ubuntu, Fedora and its
// kin, openSUSE, Arch and Alpine). Qt's own scan of the certificate folders finds each root two or
// three times over, in the bundle, its own file and the links to it, and takes more than twice as
// long; it stays for a system without such a bundle.
const char* const RootBundles[] = {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt",
                                   "/etc/ssl/ca-bundle.pem", "/etc/ssl/cert.pem"};

QList<QSslCertificate> ReadSystemRoots() {
    for (const char* path : RootBundles) {
        const QList<QSslCertificate> bundle = QSslCertificate::fromPath(QLatin1String(path), QSsl::Pem);
        if (!bundle.isEmpty())
            return bundle;
    }
    return QSslConfiguration::systemCaCertificates();
}

QList<QSslCertificate> SystemRoots() {
    if (roots.valid())
        return roots.get();
    return ReadSystemRoots();
}

} // namespace

Prefetching Prefetch(const Edition& edition) {
    if (edition.caFile.isEmpty())
        return {};
    std::lock_guard<std::mutex> locked(trustLock);
    if (!roots.valid())
        roots = std::async(std::launch::async, ReadSystemRoots);
    return {};
}

Prefetching::~Prefetching() {
    // The roots stay for a client configured later; only the thread must be done. A client that
    // took them already left nothing to wait for.
    std::lock_guard<std::mutex> locked(trustLock);
    if (roots.valid())
        roots.wait();
}

QNetworkProxy ProxyFromSetting(const QString& setting, bool* ok) {
    *ok = false;
    const QString text = setting.trimmed();
    if (text.compare(QLatin1String("direct"), Qt::CaseInsensitive) == 0) {
        *ok = true;
        return QNetworkProxy(QNetworkProxy::NoProxy);
    }
    const QUrl url(text.contains(QLatin1String("://")) ? text : QLatin1String("http://") + text,
                   QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const QString path = url.path();
    if (!url.isValid() || url.host().isEmpty() || (!path.isEmpty() && path != QLatin1String("/")) ||
        url.hasQuery() || url.hasFragment())
        return QNetworkProxy();
    QNetworkProxy proxy;
    if (scheme == QLatin1String("http")) {
        proxy = QNetworkProxy(QNetworkProxy::HttpProxy, url.host(), static_cast<quint16>(url.port(8080)));
    } else if (scheme == QLatin1String("socks5")) {
        proxy = QNetworkProxy(QNetworkProxy::Socks5Proxy, url.host(), static_cast<quint16>(url.port(1080)));
    } else {
        return QNetworkProxy();
    }
    proxy.setUser(url.userName());
    proxy.setPassword(url.password());
    *ok = true;
    return proxy;
}

bool TrustCaFile(const QString& path) {
    QFile file(path);
    const QList<QSslCertificate> extra = file.open(QIODevice::ReadOnly)
                                             ? QSslCertificate::fromData(file.readAll(), QSsl::Pem)
                                             : QList<QSslCertificate>();
    if (extra.isEmpty())
        return false;

    std::lock_guard<std::mutex> locked(trustLock);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> trusted = conf.caCertificates();
    // Every client configures itself; reading the system's roots again costs a quarter second.
    if (std::all_of(extra.cbegin(), extra.cend(),
                    [&](const QSslCertificate& c) { return trusted.contains(c); }))
        return true;
    // Naming the trusted set ends Qt's lazy lookup of the system's roots, so they are named too;
    // the extra CA widens what is trusted and never narrows it.
    for (const QSslCertificate& c : SystemRoots() + extra) {
        if (!trusted.contains(c))
            trusted.append(c);
    }
    conf.setCaCertificates(trusted);
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    QSslConfiguration::setDefaultConfiguration(conf);
    return true;
}

bool Configure(QNetworkAccessManager* manager, const Edition& edition) {
    bool ok = true;
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    // Process-wide, and read again for every request: a proxy exported after start-up is used too.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    if (edition.proxy.isEmpty()) {
        manager->setProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
    } else {
        bool valid = false;
        const QNetworkProxy proxy = ProxyFromSetting(edition.proxy, &valid);
        if (valid) {
            manager->setProxy(proxy);
        } else {
            // The setting may carry a password, so it is not repeated here.
            qWarning(
                "Network: the proxy setting is not a proxy address; using the system's proxy configuration");
            manager->setProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
            ok = false;
        }
    }

    if (!edition.caFile.isEmpty() && !TrustCaFile(edition.caFile)) {
        qWarning("Network: no certificate could be read from the CA file %s", qUtf8Printable(edition.caFile));
        ok = false;
    }
    return ok;
}

} // namespace Network
