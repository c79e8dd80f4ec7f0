#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>

namespace remote {

// A throw-away certificate authority and one server certificate for the simulated hosts, made with
// the openssl command so that nothing secret is ever kept in the source tree. The player trusts the
// authority only when told to (the edition's CA file), which is exactly what the tests exercise.
class TestCa {
public:
    // Writes ca.pem, ca.key, server.pem and server.key into `dir` (created when missing); the
    // server certificate names every entry of `hosts`. An empty result means success, otherwise
    // it says what failed.
    QString Make(const QString& dir, const QStringList& hosts);

    QString CaFile() const { return caFile; }
    QSslCertificate ServerCertificate() const { return serverCertificate; }
    QSslKey ServerKey() const { return serverKey; }

private:
    QString caFile;
    QSslCertificate serverCertificate;
    QSslKey serverKey;
};

} // namespace remote
