/*
 * Fills a root folder with the sample files from the source tree plus a generated medium and
 * picture. The medium is written under the same path that MediumUrl names. Fixed seeds make the
 * generated bytes repeat, so a test can compute the expected content again.
 */
#include "SampleCourse.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>

namespace fixture {

const char* const kLid = "64b7f3a2c91e4d0012ab34cd";
const char* const kCid = "64b7f3a2c91e4d0012ab0001";
const char* const kMedium = "64b7f3a2c91e4d0012ac0002.vesk";

QByteArray Bytes(int size, quint32 seed) {
    QRandomGenerator g(seed);
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>(g.bounded(256));
    return b;
}

QByteArray MediumBytes() {
    return Bytes(600000, 7);
}
QByteArray PictureBytes() {
    return Bytes(3000, 11);
}

namespace {

bool Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

bool MakeRoot(const QString& root) {
    const QString sample =
        qEnvironmentVariable("TARNEL_SOURCE_DIR") + QStringLiteral("/tools/tarnel-remote/sample");
    QDirIterator it(sample, QDir::Files, QDirIterator::Subdirectories);
    int copied = 0;
    while (it.hasNext()) {
        const QString from = it.next();
        // The remainder keeps its leading slash: sample + "/a/b.json" becomes root + "/a/b.json".
        const QString to = root + from.mid(sample.size());
        QDir().mkpath(QFileInfo(to).absolutePath());
        // QFile::copy does not overwrite, so a root that already holds one of these files makes
        // this fail.
        if (!QFile::copy(from, to))
            return false;
        ++copied;
    }
    // Iterating a missing folder yields nothing and raises no error; the count turns that into a
    // failure.
    return copied > 0 && Write(QStringLiteral("%1/%2/%3/%4").arg(root, kLid, kCid, kMedium), MediumBytes()) &&
           Write(root + QStringLiteral("/img/cover.jpg"), PictureBytes());
}

Edition Through(quint16 port, const QString& caFile) {
    Edition e = Edition::Load(QString());
    e.proxy = QStringLiteral("http://127.0.0.1:%1").arg(port);
    e.caFile = caFile;
    return e;
}

QString MediumUrl(const Edition& e, int host, qint64 bytes) {
    return QStringLiteral("http://dl%1.%2/%3/%4/%5?bytes=%6&r=0&f=3&v=32")
        .arg(host)
        .arg(e.cdnDomain, kLid, kCid, kMedium)
        .arg(bytes);
}

} // namespace fixture
