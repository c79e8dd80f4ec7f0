/*
 * Joins the real decoder and downloader to a simulated delivery network, so that a test can
 * publish a file, play it and look at the requests made. The constructor stops at the first
 * failure and leaves problem set and decoder null, so Ok() has to be checked before D() or Play().
 * Play() fills in the medium and starts a run, and Delivery() and Url() give the requests received
 * and the address expected.
 */
#include "Rig.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "base/Configs.h"
#include "playback/Downloader.h"
#include "playback/Player.h"

const char* const Rig::kLid = "5e1d0c0ffee0000000000001";
const char* const Rig::kCid = "5e1d0c0ffee0000000000002";
const char* const Rig::kMid = "5e1d0c0ffee00000000000a1";

// Gives an empty array for a file that cannot be opened as well as for an empty one.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// SHA-256 as hex text. An empty result means the file could not be read; an empty file still has a
// digest of 64 digits.
QByteArray FileHash(const QString& path) {
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !h.addData(&f))
        return QByteArray();
    return h.result().toHex();
}

Rig::Rig() : configs(std::make_unique<Configs>()) {
    // CONFS is global and the destructor sets it to null, so two rigs must not be alive at once.
    CONFS = configs.get();
    CONFS->pcache = 1;
    if (!folder.isValid()) {
        problem = QStringLiteral("no temporary folder");
        return;
    }
    courseFolder = folder.path();
    problem = net.Start();
    if (!problem.isEmpty())
        return;
    const Edition edition = Hosts();

    decoder = std::make_unique<Decoder>();
    decoder->GetDownloader()->Configure(edition);
    // Begins with a dot because the host label goes in front: "dl1" and this path make the start
    // of what Url(1, ...) returns.
    decoder->SetBasePath(QLatin1Char('.') + edition.cdnDomain + QLatin1Char('/') + QLatin1String(kLid) +
                         QLatin1Char('/') + QLatin1String(kCid) + QLatin1Char('/'));
    medium.id = QByteArray::fromHex(kMid);

    Record(decoder.get(), false);
    countRequests = [this] { return Delivery().size(); };
}

Rig::~Rig() {
    // There is no decoder when the constructor gave up early.
    if (decoder)
        StopAndSettle();
    decoder.reset();
    CONFS = nullptr;
}

bool Rig::Publish(const QString& source) {
    const QString target = net.Served(kLid, kCid) + QLatin1Char('/') + medium.FileName(false);
    // QFile::copy does not overwrite, so an earlier file has to go first. A failed removal needs
    // no check: if the file is still there, the copy fails.
    QFile::remove(target);
    return QFile::copy(source, target);
}

Edition Rig::Hosts() const {
    Edition through = net.hosts;
    through.proxy = net.edition.proxy;
    return through;
}

QString Rig::LocalPath() const {
    return QDir(courseFolder).filePath(medium.FileName(false));
}

bool Rig::WriteLocal(const QByteArray& bytes) {
    QFile f(LocalPath());
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The declared size is passed on as given and need not match the published file, so a test can
// announce a wrong one.
void Rig::Play(int mask, int declared, bool nullAudio, int start) {
    medium.size[0] = declared;
    medium.cdn[0] = mask;
    decoder->GetPlayer()->SetNullAudio(nullAudio);
    decoder->SetFolder(courseFolder);
    decoder->Start(medium, start);
}

// Drops the simulator's script along with the records, so a test that still needs it must set it
// again.
void Rig::Clear() {
    Recorder::Clear();
    net.sim->ClearRequests();
    net.sim->SetScript(remote::Script());
}

QVector<remote::Request> Rig::Delivery() const {
    QVector<remote::Request> out;
    for (const remote::Request& r : net.sim->Requests())
        if (r.role == remote::Role::Delivery)
            out.append(r);
    return out;
}

// The arguments fill the lowest markers left: the host %1, the four strings %2 to %5 together,
// then the numbers %6 and %7.
QString Rig::Url(int host, qint64 bytes, int r) const {
    return QStringLiteral("http://dl%1.%2/%3/%4/%5?bytes=%6&r=%7&f=3&v=32")
        .arg(host)
        .arg(net.hosts.cdnDomain, QLatin1String(kLid), QLatin1String(kCid), medium.FileName(false))
        .arg(bytes)
        .arg(r);
}

void Rig::Script(const QByteArray& json) {
    const QString error = net.Script(json);
    if (!error.isEmpty())
        qFatal("bad script in the test itself: %s", qPrintable(error));
}
