#include "app/Instance.h"

#include "base/Database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QUrl>

#include <utility>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int WaitMs = 5000;
const QByteArray Ack = "ok\n";
constexpr qint64 MaxMessage = 64 * 1024; // a path, with room to spare
constexpr mode_t OthersBits = 077;

// A folder of this user's that no one else may enter or write: a socket there cannot have been
// put in our way by another user. lstat: a link could lead anywhere.
bool Private(const QString& dir) {
    struct stat st {};
    return ::lstat(QFile::encodeName(dir).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & OthersBits) == 0;
}

// The session's runtime folder; without one, a folder of our own in the temporary folder, made
// owner-only. Empty when the folder at hand is not ours alone (another user made it first).
QString SocketFolder() {
    // Asked only when the session names one: without, Qt warns on every start and makes a
    // folder of its own choosing.
    QString dir = qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")
                      ? QString()
                      : QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        dir = QDir::tempPath() + QStringLiteral("/tarnelplayer-") + QString::number(::geteuid());
        ::mkdir(QFile::encodeName(dir).constData(), S_IRWXU); // an existing one is checked below
    }
    return Private(dir) ? dir : QString();
}

// Whether the process at the other end of a connected local socket runs as this user.
bool SameUser(qintptr descriptor) {
    struct ucred peer {};
    socklen_t size = sizeof peer;
    return descriptor >= 0 && ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           size == sizeof peer && peer.uid == ::geteuid();
}

// Whether the socket file at `path` is one this user made.
bool OurSocket(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode) &&
           st.st_uid == ::geteuid();
}

} // namespace

Instance::Instance(const QString& folder) : folder(folder) {}

Instance::~Instance() = default;

QString Instance::SocketPath(const QString& dir) {
    const QString socketFolder = SocketFolder();
    if (socketFolder.isEmpty())
        return QString();
    const QByteArray key = QFileInfo(dir).absoluteFilePath().toUtf8();
    return socketFolder + QStringLiteral("/tarnelplayer-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
}

bool Instance::Claim() {
    Database::MakeDataDir(folder);
    lock = std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral("instance.lock")));
    // A lock whose process is gone is stale and taken over here; a live one is another instance.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        // A folder where no lock can be made cannot hold the database either: this start goes on
        // and explains that; only a lock held by a live process means another instance.
        return lock->error() != QLockFile::LockFailedError;
    }
    const QString path = SocketPath(folder);
    if (path.isEmpty()) {
        // The lock still keeps a second instance off the database; it only cannot hand over.
        qWarning("instance socket: no folder of this user's own to put it in");
        return true;
    }
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, any socket by this name is a crashed instance's.
    QLocalServer::removeServer(path);
    if (!server->listen(path))
        qWarning("instance socket: %s", qPrintable(server->errorString()));
    connect(server, &QLocalServer::newConnection, this, &Instance::Read);
    return true;
}

void Instance::Release() {
    if (server)
        server->close();
    if (lock)
        lock->unlock();
}

void Instance::Accept() {
    accepting = true;
    const QStringList early = std::exchange(waiting, QStringList());
    for (const QString& license : early)
        emit Asked(license);
}

void Instance::Take(const QString& license) {
    if (accepting)
        emit Asked(license);
    else
        waiting << license;
}

void Instance::Read() {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!SameUser(socket->socketDescriptor())) {
            qWarning("instance socket: a process of another user was turned away");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > MaxMessage)
                    socket->abort();
                return;
            }
            const QString license =
                QString::fromUtf8(QByteArray::fromPercentEncoding(socket->readLine(MaxMessage).trimmed()));
            socket->write(Ack);
            socket->flush();
            Take(license);
        });
    }
}

bool Instance::HandOver(const QString& license) const {
    const QString path = SocketPath(folder);
    // A socket someone else put there would learn which file this start was given.
    if (path.isEmpty() || !OurSocket(path))
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(WaitMs))
        return false;
    if (!SameUser(socket.socketDescriptor()))
        return false;
    const QString file = license.isEmpty() ? QString() : QFileInfo(license).absoluteFilePath();
    // Percent-encoded: a file name may hold a line break.
    socket.write(QUrl::toPercentEncoding(file) + '\n');
    if (!socket.waitForBytesWritten(WaitMs))
        return false;
    while (socket.bytesAvailable() < Ack.size())
        if (!socket.waitForReadyRead(WaitMs))
            return false;
    return socket.readAll().startsWith(Ack);
}
