/*
 * Builds a test CA and a server certificate by running openssl three times: a self-signed CA, a
 * signing request for the server, and the CA's signature on that request. Each step reads files
 * that earlier ones left in the folder, so their order is fixed and the first failure skips the
 * rest. Make then loads the server certificate and key into memory for the TLS side, while the CA
 * stays a file whose path is passed on. Errors travel as text, and an empty string means success.
 */
#include "tools/tarnel-remote/TestCa.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

namespace remote {

namespace {

bool WriteText(const QString& path, const QString& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
}

// Empty on success, else the command's own words.
QString Run(const QString& dir, const QStringList& args) {
    QProcess p;
    // The commands name their files without a folder, so they resolve here.
    p.setWorkingDirectory(dir);
    // openssl explains failures on stderr; merging the channels lets readAll pick that up for the
    // message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Our configuration files say everything; the machine's openssl.cnf must not add to them.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OPENSSL_CONF"), QDir(dir).filePath(QStringLiteral("ca.cnf")));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForStarted())
        return QStringLiteral("openssl could not be started: %1").arg(p.errorString());
    // Blocks the calling thread for up to 60 seconds. A process still running then counts as
    // failed and is killed when p is destroyed.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("openssl %1 failed: %2")
            .arg(args.value(0), QString::fromLocal8Bit(p.readAll()));
    return QString();
}

} // namespace

QString TestCa::Make(const QString& dirPath, const QStringList& hosts) {
    QDir dir(dirPath);
    // Creates the folder itself along with missing parents, and succeeds when it already exists.
    if (!dir.mkpath(QStringLiteral(".")))
        return QStringLiteral("cannot create %1").arg(dirPath);
    // The common name below takes hosts.front(), which needs at least one entry.
    if (hosts.isEmpty())
        return QStringLiteral("no host names for the server certificate");

    // TLS clients match the host against these alternative names, so each host must be listed.
    // Hosts a.test and b.test give "DNS:a.test, DNS:b.test".
    QStringList names;
    for (const QString& h : hosts)
        names << QStringLiteral("DNS:") + h;
    const QString caConf = QStringLiteral("[req]\n"
                                          "distinguished_name = dn\n"
                                          "prompt = no\n"
                                          "x509_extensions = ca_ext\n"
                                          "[dn]\n"
                                          "CN = TarnelPlayer test CA\n"
                                          "[ca_ext]\n"
                                          "basicConstraints = critical, CA:TRUE\n"
                                          "keyUsage = critical, keyCertSign, cRLSign\n"
                                          "subjectKeyIdentifier = hash\n");
    // The [req] section does not mention server_ext: the signing step applies it through -extfile
    // and -extensions, because extensions have to be supplied when the certificate is signed.
    // Renaming the section means changing that argument too.
    const QString serverConf = QStringLiteral("[req]\n"
                                              "distinguished_name = dn\n"
                                              "prompt = no\n"
                                              "[dn]\n"
                                              "CN = %1\n"
                                              "[server_ext]\n"
                                              "basicConstraints = critical, CA:FALSE\n"
                                              "keyUsage = critical, digitalSignature, keyEncipherment\n"
                                              "extendedKeyUsage = serverAuth\n"
                                              "subjectKeyIdentifier = hash\n"
                                              "authorityKeyIdentifier = keyid\n"
                                              "subjectAltName = %2\n")
                                   .arg(hosts.front(), names.join(QStringLiteral(", ")));
    if (!WriteText(dir.filePath(QStringLiteral("ca.cnf")), caConf) ||
        !WriteText(dir.filePath(QStringLiteral("server.cnf")), serverConf))
        return QStringLiteral("cannot write into %1").arg(dirPath);

    // With -nodes the keys are stored unencrypted, so openssl asks for no passphrase and QSslKey
    // can load the file without one. The curve key is also why the key is read back as QSsl::Ec.
    const QStringList ecKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                               QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    QString problem = Run(dirPath, QStringList{QStringLiteral("req"), QStringLiteral("-x509")}
                                       << ecKey
                                       << QStringList{QStringLiteral("-config"), QStringLiteral("ca.cnf"),
                                                      QStringLiteral("-days"), QStringLiteral("30"),
                                                      QStringLiteral("-keyout"), QStringLiteral("ca.key"),
                                                      QStringLiteral("-out"), QStringLiteral("ca.pem")});
    if (problem.isEmpty())
        problem = Run(dirPath, QStringList{QStringLiteral("req"), QStringLiteral("-new")}
                                   << ecKey
                                   << QStringList{QStringLiteral("-config"), QStringLiteral("server.cnf"),
                                                  QStringLiteral("-keyout"), QStringLiteral("server.key"),
                                                  QStringLiteral("-out"), QStringLiteral("server.csr")});
    // The CA has the same name on each run, so a random serial keeps certificates of different
    // runs apart. Shifting by 2 leaves a 62-bit number, which stays positive in the certificate's
    // signed encoding.
    if (problem.isEmpty())
        problem = Run(dirPath,
                      {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                       QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                       QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-set_serial"),
                       QString::number(QRandomGenerator::global()->generate64() >> 2),
                       QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-extfile"),
                       QStringLiteral("server.cnf"), QStringLiteral("-extensions"),
                       QStringLiteral("server_ext"), QStringLiteral("-out"), QStringLiteral("server.pem")});
    if (!problem.isEmpty())
        return problem;

    QFile cert(dir.filePath(QStringLiteral("server.pem")));
    QFile key(dir.filePath(QStringLiteral("server.key")));
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        return QStringLiteral("openssl left no server certificate in %1").arg(dirPath);
    serverCertificate = QSslCertificate(cert.readAll(), QSsl::Pem);
    serverKey = QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem);
    // Both constructors report unparsable PEM by giving a null object, not an error.
    if (serverCertificate.isNull() || serverKey.isNull())
        return QStringLiteral("the server certificate or key in %1 cannot be read").arg(dirPath);
    // Absolute, because the path is handed to the player, which may run in another working folder.
    // It is set after all checks have passed.
    caFile = dir.absoluteFilePath(QStringLiteral("ca.pem"));
    return QString();
}

} // namespace remote
