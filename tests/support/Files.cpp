/*
 * Reads and writes whole files, and provides a size-limited file system by running the system's
 * `mount` and `umount` tools.
 */
#include "Files.h"

#include <QFile>
#include <QProcess>

#include "Timing.h"

namespace files {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

SmallDisk::SmallDisk(int kib) {
    if (!dir.isValid()) {
        error = QStringLiteral("no temporary folder");
        return;
    }
    QProcess m;
    m.start(QStringLiteral("mount"),
            {"-t", "tmpfs", "-o", QStringLiteral("size=%1k").arg(kib), "tmpfs", dir.path()});
    // A program that could not be started makes the wait fail too, so `mounted` is true only after
    // a normal exit with code 0.
    mounted = m.waitForFinished(timing::Scaled(10000)) && m.exitStatus() == QProcess::NormalExit &&
              m.exitCode() == 0;
    if (!mounted)
        error = QStringLiteral("cannot mount a small tmpfs here: %1").arg(QString(m.readAllStandardError()));
}

SmallDisk::~SmallDisk() {
    // Runs before the member `dir` is destroyed, so the folder is no longer a mount point when it
    // is removed.
    if (mounted)
        QProcess::execute(QStringLiteral("umount"), {dir.path()});
}

} // namespace files
