/*
 * Mounts a tmpfs over a fresh temporary folder with the system's mount command and uses up its
 * space with one filler file. The constructor leaves either a mounted volume or a problem text,
 * and the destructor unmounts what was mounted. Fill and Free share nothing but the filler's fixed
 * path.
 */
#include "support/Volume.h"

#include <QFile>
#include <QProcess>
#include <QStorageInfo>

namespace {

constexpr int CommandMs = 10000;

QString Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(CommandMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("%1 %2: %3")
            .arg(program, args.join(' '), QString::fromLocal8Bit(p.readAllStandardError()));
    return QString();
}

QString FillerOf(const QString& path) {
    return path + QStringLiteral("/.filler");
}

} // namespace

Volume::Volume(int kib) {
    if (!dir.isValid()) {
        problem = QStringLiteral("no temporary folder");
        return;
    }
    problem = Run(QStringLiteral("mount"),
                  {"-t", "tmpfs", "-o", QStringLiteral("size=%1k").arg(kib), "tmpfs", dir.path()});
    mounted = problem.isEmpty();
}

Volume::~Volume() {
    // The lazy unmount works with files still open, and runs before `dir` is destroyed with the
    // other members.
    if (mounted)
        Run(QStringLiteral("umount"), {"-l", dir.path()});
}

bool Volume::Remount(const QString& options) {
    return Run(QStringLiteral("mount"), {"-o", QStringLiteral("remount,") + options, dir.path()}).isEmpty();
}

bool Volume::Fill(int leftKib) {
    const qint64 left = qint64(leftKib) * 1024;
    QStorageInfo volume(dir.path());
    volume.refresh();
    const qint64 fill = volume.bytesAvailable() - left;
    if (fill <= 0)
        return true;
    QFile f(FillerOf(dir.path()));
    // Append keeps the blocks of an earlier Fill, where WriteOnly alone would truncate them.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'f');
    // Whole blocks: 5000 bytes to fill writes 8192.
    for (qint64 done = 0; done < fill; done += block.size())
        if (f.write(block) != block.size())
            break; // someone else writing meanwhile took the rest: full is what was asked for
    f.close();
    volume.refresh();
    return volume.bytesAvailable() <= left + block.size();
}

void Volume::Free() {
    QFile::remove(FillerOf(dir.path()));
}
