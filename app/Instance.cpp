#include "app/Instance.h"

#include "base/Database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <utility>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// The session's runtime folder when it names one that is ours alone; without one, the library's
// data folder, which the database makes owner-only. Never a folder of a name we choose in the
// shared temporary folder: another user could make it first and keep every later start from
// handing over. Empty when neither is ours alone.
QString SocketFolder(const QString& dataFolder) {
    // Asked only when the session names one: without, Qt warns on every start and makes a
    // folder of its own choosing.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (Private(runtime))
            return runtime;
    }
    // The folder itself, where it is reached through a link of the user's own.
    const QString data = QFileInfo(dataFolder).canonicalFilePath();
    return !data.isEmpty() && Private(data) ? data : QString();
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

// The longest path a local socket's address holds, without its terminating zero.
constexpr int SocketPathMax = int(sizeof(sockaddr_un::sun_path)) - 1;

} // namespace

// A socket's path as bind and connect take it. A data folder deep enough that its socket's path
// passes what an address holds is reached through a descriptor of the folder, open while the
// address is in use: /proc/self/fd/N/instance.socket is the same file by a short path. The socket
// stays in the owner-only folder; any short place outside it (a folder in the temporary folder,
// a name in the abstract namespace) is one another user could take first. Without /proc the
// socket cannot be made or reached, and the lock alone keeps a second start off the library.
class Instance::Address {
public:
    explicit Address(const QString& path) {
        if (path.isEmpty() || QFile::encodeName(path).size() <= SocketPathMax) {
            reach = path;
            return;
        }
        const QFileInfo socket(path);
        folderFd = ::open(QFile::encodeName(socket.path()).constData(),
                          O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // The folder opened is the one that was checked: still ours alone.
        struct stat st {};
        if (folderFd < 0 || ::fstat(folderFd, &st) != 0 || st.st_uid != ::geteuid() ||
            (st.st_mode & OthersBits))
            return;
        const QString shortPath = QStringLiteral("/proc/self/fd/%1/").arg(folderFd) + socket.fileName();
        if (QFile::encodeName(shortPath).size() <= SocketPathMax)
            reach = shortPath;
    }
    ~Address() {
        if (folderFd >= 0)
            ::close(folderFd);
    }
    Address(const Address&) = delete;
    Address& operator=(const Address&) = delete;

    // Empty when the socket cannot be reached.
    const QString& Path() const { return reach; }

private:
    int folderFd = -1;
    QString reach;
};

Instance::Instance(const QString& folder) : folder(folder) {
    gathering.setSingleShot(true);
    gathering.setInterval(GatherMs);
    connect(&gathering, &QTimer::timeout, this, &Instance::Pass);
}

Instance::~Instance() {
    // The server removes its socket by the address's path as it goes, which may name the
    // address's descriptor of the folder: before that closes.
    delete server;
}

QString Instance::SocketPath(const QString& dir) {
    const QString socketFolder = SocketFolder(dir);
    if (socketFolder.isEmpty())
        return QString();
    // The data folder is this library's alone; the runtime folder holds one socket per library.
    if (socketFolder == QFileInfo(dir).canonicalFilePath())
        return socketFolder + QStringLiteral("/instance.socket");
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
    address = std::make_unique<Address>(SocketPath(folder));
    const QString path = address->Path();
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
    Pass();
}

void Instance::Pass() {
    if (!waiting.isEmpty())
        emit Asked(std::exchange(waiting, QStringList()));
}

void Instance::Take(const QString& license) {
    waiting << license;
    if (accepting && !gathering.isActive())
        gathering.start();
}

void Instance::Drop(QLocalSocket* socket) {
    socket->abort();
    socket->deleteLater();
}

void Instance::Read() {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!SameUser(socket->socketDescriptor())) {
            qWarning("instance socket: a process of another user was turned away");
            Drop(socket);
            continue;
        }
        if (connections >= MaxConnections) {
            qWarning("instance socket: %d connections wait already; one more was closed", MaxConnections);
            Drop(socket);
            continue;
        }
        ++connections;
        connect(socket, &QObject::destroyed, this, [this] { --connections; });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Answer(socket); });
        // Counted from the connection, not from its last byte: a line trickled in a byte at a time
        // holds a place no longer. A line that came while the event loop was busy is still taken.
        QTimer::singleShot(IdleMs, socket, [this, socket] {
            if (!Answer(socket))
                Drop(socket);
        });
    }
}

bool Instance::Answer(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > MaxMessage)
            Drop(socket);
        return false;
    }
    // Unanswered, the other start says it could not hand over, rather than a hand-over lost.
    if (waiting.size() >= MaxWaiting) {
        Drop(socket);
        return true;
    }
    const QString license =
        QString::fromUtf8(QByteArray::fromPercentEncoding(socket->readLine(MaxMessage).trimmed()));
    socket->write(Ack);
    socket->flush();
    Take(license);
    return true;
}

bool Instance::HandOver(const QString& license) const {
    const Address address(SocketPath(folder));
    const QString& path = address.Path();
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
