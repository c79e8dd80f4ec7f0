/*
 * Opens a file through open(2), with flags that QFile's own open does not offer, and then hands
 * the descriptor to the QFile. Flags translates the mode; Open owns the descriptor until QFile
 * accepts it.
 */
#include "base/SafeFile.h"

#include <cerrno>

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr mode_t NewFileMode = 0666; // narrowed by the umask, as QFile does

int Flags(QIODevice::OpenMode mode) {
    int flags = O_NOFOLLOW | O_CLOEXEC;
    const bool reads = mode & QIODevice::ReadOnly;
    // Append on its own counts as writing and gives O_WRONLY | O_CREAT | O_APPEND.
    const bool writes = mode & (QIODevice::WriteOnly | QIODevice::Append);
    if (reads && writes)
        flags |= O_RDWR;
    else if (writes)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (writes)
        flags |= O_CREAT;
    if (mode & QIODevice::Truncate)
        flags |= O_TRUNC;
    if (mode & QIODevice::Append)
        flags |= O_APPEND;
    return flags;
}

} // namespace

namespace safefile {

int Open(QFile& file, const QString& path, QIODevice::OpenMode mode) {
    if (file.isOpen())
        file.close();
    file.setFileName(path);
    // Without this, Truncate alone would end up as O_RDONLY with O_TRUNC.
    if (!(mode & (QIODevice::ReadOnly | QIODevice::WriteOnly | QIODevice::Append)))
        return EINVAL;
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do
        fd = ::open(native.constData(), Flags(mode), NewFileMode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    // Truncation and creation happened in open(2); QFile must not repeat them on the descriptor.
    const QIODevice::OpenMode kept = mode & ~(QIODevice::Truncate | QIODevice::NewOnly);
    // QFile takes over the descriptor only on success, so a failure must close it here.
    if (!file.open(fd, kept, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return EBADF;
    }
    return 0;
}

} // namespace safefile
