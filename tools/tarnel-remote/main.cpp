// tarnel-remote: the player's publisher service, delivery hosts and web site, simulated on one
// loopback port that the player uses as its proxy. Prints "port N" and "ca PATH" once it listens.

#include "base/Edition.h"
#include "tools/tarnel-remote/Simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// End 0 is written by the signal handler and end 1 is watched by the event loop. It is global
// because a signal handler receives nothing but the signal number.
int signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    // Nothing else is safe in a signal handler; the event loop picks the byte up.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[0], &byte, 1);
}

// Compact JSON contains no line breaks, so each request stays on one line and the log can be read
// line by line.
QByteArray LogLine(const remote::Request& r) {
    QJsonObject headers;
    for (auto it = r.headers.begin(); it != r.headers.end(); ++it)
        headers.insert(it.key(), it.value());
    // The body may hold arbitrary bytes, which a JSON string cannot, so it is stored as Base64.
    QJsonObject o{{"scheme", r.scheme},
                  {"method", r.method},
                  {"host", r.host},
                  {"port", r.port},
                  {"role", remote::RoleName(r.role)},
                  {"path", r.path},
                  {"query", r.query},
                  {"headers", headers},
                  {"body", QString::fromLatin1(r.body.toBase64())},
                  {"status", r.status}};
    // A negative host number or kind means that none applies; the key is then left out instead of
    // being logged as -1.
    if (r.hostNumber >= 0)
        o.insert(QStringLiteral("host_number"), r.hostNumber);
    if (r.kind >= 0)
        o.insert(QStringLiteral("kind"), r.kind);
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

// Repeats the hosts of the current edition and adds the proxy and CA file, so a player using this
// file keeps its host names but sends its traffic to the simulator. The port must be the one
// actually bound.
bool WriteEdition(const QString& path, const Edition& e, quint16 port, const QString& caFile) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&f);
    out << "[edition]\n"
        << "service_host=" << e.serviceHost << "\n"
        << "publisher_id=" << e.publisherId << "\n"
        << "web_host=" << e.webHost << "\n"
        << "support_host=" << e.supportHost << "\n"
        << "cdn_domain=" << e.cdnDomain << "\n"
        << "\n[network]\n"
        << "proxy=http://127.0.0.1:" << port << "\n"
        << "ca_file=" << caFile << "\n";
    // Moves the text from the stream into the file object, so that the error check below covers
    // it.
    out.flush();
    return f.error() == QFile::NoError;
}

} // namespace

// Returns 2 for bad arguments or unusable input files, 1 when startup fails later, and otherwise
// the event loop's result. Arguments, script and log are checked before any certificate is made or
// port opened.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarnel-remote"));
    QCommandLineParser cli;
    cli.setApplicationDescription(
        QStringLiteral("Simulates the player's publisher service, delivery hosts and web site on a loopback "
                       "HTTP proxy port. The hosts are the edition's (TARNEL_EDITION)."));
    cli.addHelpOption();
    const QCommandLineOption portOpt(QStringLiteral("port"),
                                     QStringLiteral("Port on 127.0.0.1; 0 picks a free one."),
                                     QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption rootOpt(QStringLiteral("root"),
                                     QStringLiteral("Folder of media, course documents, pictures and pages."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption scriptOpt(
        QStringLiteral("script"), QStringLiteral("JSON file of per-host behaviour."), QStringLiteral("FILE"));
    const QCommandLineOption certsOpt(
        QStringLiteral("certs"),
        QStringLiteral("Folder for the test CA (default: temporary, removed at exit)."),
        QStringLiteral("DIR"));
    const QCommandLineOption logOpt(QStringLiteral("log"),
                                    QStringLiteral("Append every request as a JSON line."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption editionOpt(QStringLiteral("write-edition"),
                                        QStringLiteral("Write an edition INI that points the player here."),
                                        QStringLiteral("FILE"));
    cli.addOptions({portOpt, rootOpt, scriptOpt, certsOpt, logOpt, editionOpt});
    // Handles --help and unknown options itself by ending the process, so the code below sees
    // parsed options.
    cli.process(app);

    QTextStream err(stderr);
    bool portOk = false;
    const uint port = cli.value(portOpt).toUInt(&portOk);
    // The range check keeps the later cast to quint16 exact; 65536 would otherwise turn into 0 and
    // pick a free port.
    if (!portOk || port > 65535 || !cli.isSet(rootOpt)) {
        err << "usage: tarnel-remote --port N --root DIR [--script FILE] [--certs DIR] [--log FILE] "
               "[--write-edition FILE]\n";
        return 2;
    }
    const QString root = cli.value(rootOpt);
    if (!QDir(root).exists()) {
        err << "tarnel-remote: no folder " << root << "\n";
        return 2;
    }

    remote::Script script;
    if (cli.isSet(scriptOpt)) {
        QString problem;
        script = remote::Script::FromFile(cli.value(scriptOpt), &problem);
        if (!problem.isEmpty()) {
            err << "tarnel-remote: " << problem << "\n";
            return 2;
        }
    }

    // Declared before the simulator, so it is destroyed after it and stays valid for the connected
    // lambda.
    QFile log;
    if (cli.isSet(logOpt)) {
        log.setFileName(cli.value(logOpt));
        if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
            err << "tarnel-remote: cannot write " << log.fileName() << ": " << log.errorString() << "\n";
            return 2;
        }
    }

    // End cleanly on SIGINT and SIGTERM so that a temporary CA folder is removed.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        err << "tarnel-remote: no signal pipe\n";
        return 1;
    }
    // The socket pair and notifier must exist before the handlers are installed, since OnSignal
    // writes to the pair straight away. The byte makes the notifier fire, quit ends app.exec(),
    // and main returns normally so that destructors run.
    QSocketNotifier quitter(signalPipe[1], QSocketNotifier::Read);
    QObject::connect(&quitter, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    const Edition& edition = Edition::Current();
    remote::Simulator simulator(edition, root);
    simulator.SetScript(script);
    if (log.isOpen()) {
        QObject::connect(&simulator, &remote::Simulator::Recorded, &log, [&log](const remote::Request& r) {
            log.write(LogLine(r));
            // Flushed per request, so another process can follow the log and finished lines
            // survive a kill.
            log.flush();
        });
    }
    const QString problem = simulator.Start(static_cast<quint16>(port), cli.value(certsOpt));
    if (!problem.isEmpty()) {
        err << "tarnel-remote: " << problem << "\n";
        return 1;
    }
    // Has to follow Start: with port 0 the real number is known only after listening, and the CA
    // path only after the certificates are made.
    if (cli.isSet(editionOpt) &&
        !WriteEdition(cli.value(editionOpt), edition, simulator.Port(), simulator.CaFile())) {
        err << "tarnel-remote: cannot write " << cli.value(editionOpt) << "\n";
        return 1;
    }

    // Printed last, so a script that waits for these lines can connect at once and finds the
    // edition file already written.
    QTextStream out(stdout);
    out << "port " << simulator.Port() << "\n"
        << "ca " << simulator.CaFile() << "\n";
    // Output to a pipe is buffered; without the flush a waiting parent would see nothing while the
    // event loop runs.
    out.flush();
    const int rc = app.exec();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    return rc;
}
