/*
 * Start builds the certificates and the TLS configuration before it listens, so a Connection finds
 * them ready. Each accepted socket gets its own Connection, which as a friend shares the script,
 * the request list and the held answers. Take chooses the rule that shapes an answer, Record
 * stores and announces a request, and Release wakes the connections that are waiting.
 */
#include "tools/tarnel-remote/Simulator.h"

#include "tools/tarnel-remote/Connection.h"

#include <QSslSocket>

#include <algorithm>

namespace remote {

Simulator::Simulator(const Edition& hosts, const QString& root, QObject* parent)
    : QTcpServer(parent), parties(hosts, root) {
    // Needed for Recorded to pass a Request through a queued connection.
    qRegisterMetaType<remote::Request>();
}

Simulator::~Simulator() = default;

QString Simulator::Start(quint16 port, const QString& certDir) {
    if (!QSslSocket::supportsSsl())
        return QStringLiteral("this Qt has no TLS support");
    QString dir = certDir;
    if (dir.isEmpty()) {
        certTemp = std::make_unique<QTemporaryDir>();
        if (!certTemp->isValid())
            return QStringLiteral("no temporary folder for the test CA");
        dir = certTemp->path();
    }
    const QString problem = ca.Make(dir, parties.HostNames());
    if (!problem.isEmpty())
        return problem;
    tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(ca.ServerCertificate());
    tls.setPrivateKey(ca.ServerKey());
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    if (!listen(QHostAddress::LocalHost, port))
        return QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(errorString());
    return QString();
}

void Simulator::incomingConnection(qintptr descriptor) {
    // Owned by the simulator; a connection deletes itself when its peer goes away.
    new Connection(descriptor, this);
}

Rule Simulator::Take(const Request& r) {
    // The first match wins, so rule order matters. A count of 2 serves two requests and is then
    // skipped at 0; a negative count never runs out.
    for (Rule& rule : script.rules) {
        if (rule.count == 0 || !r.path.startsWith(rule.path) || (rule.kind >= 0 && rule.kind != r.kind))
            continue;
        // A rule may name a host, a role, or one delivery host: "dl3" matches host number 3.
        const bool hostMatches =
            rule.host == QLatin1String("*") || rule.host.compare(r.host, Qt::CaseInsensitive) == 0 ||
            rule.host == RoleName(r.role) ||
            (r.role == Role::Delivery && rule.host == QStringLiteral("dl%1").arg(r.hostNumber));
        if (!hostMatches)
            continue;
        if (rule.count > 0)
            --rule.count;
        return rule;
    }
    return Rule();
}

void Simulator::Release() {
    // The list is emptied first, so an answer held again during Resume waits for the next Release.
    const QList<QPointer<Connection>> waiting = std::move(held);
    held.clear();
    for (const QPointer<Connection>& c : waiting)
        if (c)
            c->Resume();
}

int Simulator::Held() const {
    return static_cast<int>(
        std::count_if(held.begin(), held.end(), [](const QPointer<Connection>& c) { return !c.isNull(); }));
}

void Simulator::Record(const Request& request) {
    requests.append(request);
    emit Recorded(request);
}

} // namespace remote
