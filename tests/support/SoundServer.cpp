/*
 * Runs pulseaudio as a child process with null sinks and a Unix socket in the caller's folder, and
 * queries it through pactl. The destructor kills the child.
 */
#include "support/SoundServer.h"

#include "support/Timing.h"

#include <QDir>
#include <QProcessEnvironment>

QString SoundServer::Start(const QString& folder, const QStringList& sinks) {
    socket = QDir(folder).filePath(QStringLiteral("native"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), folder);
    env.insert(QStringLiteral("PULSE_STATE_PATH"), folder);
    server.setProcessEnvironment(env);
    // -n skips the default startup script, so just the modules loaded here are present. Staying in
    // the foreground keeps the server a child that Kill can end, and the idle time of -1 stops it
    // from exiting without clients.
    QStringList args{"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no"};
    for (const QString& sink : sinks)
        args << QStringLiteral("--load=module-null-sink sink_name=") + sink;
    args << QStringLiteral("--load=module-native-protocol-unix socket=") + socket;
    server.start(QStringLiteral("pulseaudio"), args);
    if (!server.waitForStarted(timing::Scaled(30000)))
        return QStringLiteral("pulseaudio did not start: ") + server.errorString();
    // A started process may not be listening yet, so the sinks are polled. Until scales its limit
    // itself, hence the plain 10000.
    const bool listed = timing::Until(
        [&] {
            const QString listing = Pactl({"list", "short", "sinks"});
            for (const QString& sink : sinks)
                if (!listing.contains(sink))
                    return false;
            return true;
        },
        10000);
    if (!listed)
        return QStringLiteral("the sinks never showed: ") + Pactl({"list", "short", "sinks"});
    // Set last, once the server answers; Pactl names the socket itself and does not depend on it.
    qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
    return QString();
}

QString SoundServer::Pactl(const QStringList& args) const {
    QProcess p;
    p.start(QStringLiteral("pactl"), QStringList{"-s", "unix:" + socket} + args);
    p.waitForFinished(timing::Scaled(30000));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void SoundServer::Kill() {
    if (server.state() == QProcess::NotRunning)
        return;
    server.kill();
    server.waitForFinished(timing::Scaled(30000));
}
