#include "app/Instance.h"

#include "base/Database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QUrl>

namespace {

constexpr int WaitMs = 5000;
const QByteArray Ack = "ok\n";
constexpr qint64 MaxMessage = 64 * 1024; // a path, with room to spare

} // namespace

Instance::Instance() : folder(Database::DataDir()) {}

Instance::~Instance() = default;

QString Instance::Name(const QString& dir) {
    const QByteArray key = QFileInfo(dir).absoluteFilePath().toUtf8();
    return QStringLiteral("tarnelplayer-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
}

bool Instance::Claim() {
    QDir().mkpath(folder);
    lock = std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral("instance.lock")));
    // A lock whose process is gone is stale and taken over here; a live one is another instance.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        // A folder where no lock can be made cannot hold the database either: this start goes on
        // and explains that; only a lock held by a live process means another instance.
        return lock->error() != QLockFile::LockFailedError;
    }
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, any socket by this name is a crashed instance's.
    QLocalServer::removeServer(Name(folder));
    if (!server->listen(Name(folder)))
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

void Instance::Read() {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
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
            emit Asked(license);
        });
    }
}

bool Instance::HandOver(const QString& license) const {
    QLocalSocket socket;
    socket.connectToServer(Name(folder));
    if (!socket.waitForConnected(WaitMs))
        return false;
    const QString path = license.isEmpty() ? QString() : QFileInfo(license).absoluteFilePath();
    // Percent-encoded: a file name may hold a line break.
    socket.write(QUrl::toPercentEncoding(path) + '\n');
    if (!socket.waitForBytesWritten(WaitMs))
        return false;
    while (socket.bytesAvailable() < Ack.size())
        if (!socket.waitForReadyRead(WaitMs))
            return false;
    return socket.readAll().startsWith(Ack);
}
