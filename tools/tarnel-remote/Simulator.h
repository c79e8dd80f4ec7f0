#pragma once

#include "base/Edition.h"
#include "tools/tarnel-remote/Parties.h"
#include "tools/tarnel-remote/Script.h"
#include "tools/tarnel-remote/TestCa.h"

#include <QList>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QVector>

#include <memory>

namespace remote {

class Connection;

// The player's three remote parties on one loopback port. The player reaches it as its HTTP proxy:
// plain requests arrive with absolute URLs, HTTPS as CONNECT tunnels that end here with a
// certificate of a test CA made at start. Every request is recorded; the script shapes answers per
// host. Lives on the thread that created it and never opens a connection of its own.
class Simulator : public QTcpServer {
    Q_OBJECT
public:
    Simulator(const Edition& hosts, const QString& root, QObject* parent = nullptr);
    ~Simulator() override;

    // Makes the test CA in `certDir` (a temporary folder removed with the simulator when empty)
    // and listens on 127.0.0.1:`port` (0 picks a free one). Empty on success, else what failed.
    QString Start(quint16 port = 0, const QString& certDir = QString());

    quint16 Port() const { return serverPort(); }
    QString CaFile() const { return ca.CaFile(); }
    const Parties& Hosts() const { return parties; }

    void SetScript(const Script& script) { this->script = script; }
    const QVector<Request>& Requests() const { return requests; }
    void ClearRequests() { requests.clear(); }
    // Answers kept back by a rule with "hold" go out now; how many are kept back.
    void Release();
    int Held() const;

signals:
    void Recorded(const remote::Request& request);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    friend class Connection;
    // The first rule that matches and is not used up; a rule with a count is used up by one.
    Rule Take(const Request& request);
    void Record(const Request& request);

    Parties parties;
    Script script;
    TestCa ca;
    QSslConfiguration tls;
    std::unique_ptr<QTemporaryDir> certTemp;
    QVector<Request> requests;
    QList<QPointer<Connection>> held;
};

} // namespace remote
