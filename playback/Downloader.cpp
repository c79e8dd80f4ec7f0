#include "playback/Downloader.h"
#include "base/Failure.h"

#include <algorithm>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <mutex>

#include "base/Bidi.h"
#include "base/Network.h"

namespace {

constexpr int MaxServer = 9;
constexpr int PollMs = 50;
constexpr int NoticeRounds = 5; // failed rounds after which the waiting reader shows why
constexpr int ChunkSize = 1 << 20;

} // namespace

Downloader::Downloader(QFile* file_, std::function<void()> grown_) : file(file_), grown(std::move(grown_)) {
    moveToThread(this);
    start(QThread::InheritPriority);
}

Downloader::~Downloader() {
    quit();
    wait();
    // wait() orders the thread's end under Qt's own lock; this makes the order plain to the race
    // detector as well before the members go.
    (void)ended.load(std::memory_order_acquire);
}

void Downloader::run() {
    // Created here so that it and its replies belong to this thread.
    QNetworkAccessManager net;
    net.setAutoDeleteReplies(true);
    Network::Configure(&net);
    manager = &net;
    QTimer wait;
    wait.setSingleShot(true);
    connect(&wait, &QTimer::timeout, this, &Downloader::Resume);
    pause = &wait;
    exec();
    pause = nullptr;
    if (reply)
        reply->abort();
    reply = nullptr;
    manager = nullptr;
    ended.store(true, std::memory_order_release);
}

void Downloader::Configure(const Edition& edition) {
    QMetaObject::invokeMethod(
        this, [this, edition] { Network::Configure(manager, edition); }, Qt::BlockingQueuedConnection);
}

void Downloader::SetBase(const QString& path_) {
    std::lock_guard<std::mutex> lock(textLock);
    base = path_;
}

QString Downloader::Base() const {
    std::lock_guard<std::mutex> lock(textLock);
    return base;
}

// ---- the run, from the decoder thread ----

void Downloader::Reset(int length, int size) {
    std::lock_guard<std::mutex> control(controlLock);
    expected = size;
    error = 0;
    attempt = 0;
    failures = 0;
    version = 3;
    written = length;
    servers.clear();
    SetStatus(QString());
    stop = false;
}

void Downloader::SetServers(int mask) {
    std::lock_guard<std::mutex> control(controlLock);
    servers = Servers(mask);
    for (int i = servers.size() - 1; i >= 1; i--)
        servers.swapItemsAt(i, static_cast<int>(QRandomGenerator::global()->bounded(i + 1)));
}

void Downloader::Start(const QString& path_, int length, int version_) {
    {
        std::lock_guard<std::mutex> control(controlLock);
        path = path_;
        written = length;
        version = version_;
    }
    queued++;
    QMetaObject::invokeMethod(
        this,
        [this] {
            Download();
            queued--;
        },
        Qt::QueuedConnection);
}

void Downloader::End() {
    {
        std::lock_guard<std::mutex> control(controlLock);
        stop = true;
    }
    QMetaObject::invokeMethod(this, &Downloader::Abort, Qt::QueuedConnection);
    while (Busy())
        QThread::msleep(PollMs);
}

qint64 Downloader::ReadAt(qint64 pos, char* buf, qint64 size, int* fileError) {
    std::lock_guard<std::mutex> lock(fileLock);
    if (!file->seek(pos)) {
        *fileError = file->error();
        return -1;
    }
    const qint64 n = file->read(buf, size);
    if (n < 0)
        *fileError = file->error();
    return n;
}

int Downloader::FileError() const {
    std::lock_guard<std::mutex> lock(fileLock);
    return file->error();
}

QString Downloader::Status() const {
    std::lock_guard<std::mutex> lock(textLock);
    return status;
}

void Downloader::SetStatus(const QString& text) {
    std::lock_guard<std::mutex> lock(textLock);
    status = text;
}

// ---- the rules ----

QList<int> Downloader::Servers(int mask) {
    if (mask < 1)
        mask = 1;
    QList<int> list;
    for (int bit = 0; bit <= MaxServer; bit++)
        if (mask & (1 << bit))
            list.append(bit);
    return list;
}

// Every server has two host names, taken in turn from one round over the servers to the next.
int Downloader::HostNumber(const QList<int>& list, int k) {
    const int n = list.size();
    return 2 * list[k % n] + (k / n) % 2;
}

// One second in the first round over all host names, one more per round, at most twenty.
int Downloader::TimeoutMs(int k, int n) {
    return std::min(1000 * (k / (2 * n)) + 1000, 20000);
}

int Downloader::PauseMs(int rounds) {
    return (2 * std::min(rounds, 9) + 2) * PollMs;
}

qint64 Downloader::SpaceLeft(qint64 freeBytes, int size, int length) {
    return freeBytes - (static_cast<qint64>(size) - length);
}

// ---- the downloader thread ----

void Downloader::Download() {
    if (stop)
        return;
    std::lock_guard<std::mutex> control(controlLock);
    if (stop)
        return;
    if (servers.isEmpty()) {
        error = failure::NoServer;
        return;
    }
    running = true;
    const int k = attempt;
    const int n = servers.size();
    server = servers[k % n];
    url = QStringLiteral("http://dl") + QString::number(HostNumber(servers, k)) + path +
          QStringLiteral("?bytes=%1&r=%2&f=%3&v=%4").arg(written).arg(k).arg(version).arg(BuildNumber);
    attempt++;
    from = written;
    dropped = 0;
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(TimeoutMs(k, n));
    reply = manager->get(request);
    transfer::HoldToMinimumRate(reply, rateWindow);
    connect(reply, &QNetworkReply::readyRead, this, &Downloader::Arrived);
    connect(reply, &QNetworkReply::finished, this, &Downloader::Finished);
}

// Queued by End: whatever is in flight or waits to start belongs to a run that has ended.
void Downloader::Abort() {
    if (reply)
        reply->abort();
    if (pause->isActive()) {
        pause->stop();
        retrying = false;
    }
}

void Downloader::Arrived() {
    QNetworkReply* r = reply;
    if (!r || sender() != r)
        return;
    if (stop) {
        r->abort();
        return;
    }
    const int code = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (r->error() != QNetworkReply::NoError || code > 299) {
        if (transfer::Drop(r, &dropped))
            r->abort();
        return;
    }
    SetStatus(QString());
    // An answer longer than the rest of the file is not the rest of it (a server that ignores
    // "bytes" sends the whole file again, or sends more than the medium declares), nor is a 206 of
    // another range: none of it is written, and the next host is asked.
    if (!transfer::StartsAt(r, from) || Overlong(r, r->bytesAvailable())) {
        r->abort();
        return;
    }
    // Through one buffer kept for the thread's life: fresh large arrays for every arrival cost
    // more than the copying itself.
    chunk.resize(ChunkSize);
    qint64 n;
    while ((n = r->read(chunk.data(), chunk.size())) > 0) {
        if (Overlong(r, n)) {
            r->abort();
            return;
        }
        bool ok;
        {
            std::lock_guard<std::mutex> lock(fileLock);
            // Positions are 32-bit: bytes beyond the largest file are refused like a failed write.
            ok = written + n <= MaxSize && file->seek(written) && file->write(chunk.constData(), n) == n &&
                 file->flush();
            if (ok)
                written += static_cast<int>(n);
        }
        if (!ok) {
            error = failure::FileWrite;
            stop = true;
            r->abort();
            return;
        }
        if (grown)
            grown();
    }
}

// The announced length tells at once; without one, each chunk is held to the rest of the file.
// Every fetch is held to the declared size, the first one too: an answer longer than the medium is
// not the medium, however much room the disk has for it.
bool Downloader::Overlong(QNetworkReply* r, qint64 more) const {
    const qint64 bound = static_cast<qint64>(expected) + build::SizeMargin;
    const QVariant announced = r->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && from + announced.toLongLong() > bound)
        return true;
    return written + more > bound;
}

// `running` stays set until the next step is decided, so the run's end cannot slip in between a
// request and the one that replaces it.
void Downloader::Finished() {
    QNetworkReply* r = reply;
    if (!r || sender() != r)
        return;
    const QNetworkReply::NetworkError netError = r->error();
    const int code = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Done or aborted, nothing more of it is read: the manager deletes it once this slot returns.
    r->disconnect(this);
    reply = nullptr;
    const bool answered = netError == QNetworkReply::NoError && code > 0 && code < 300;
    if (stop || (answered && written >= expected)) {
        running = false;
        return;
    }
    if (written > from)
        failures = 0;
    // A server that fails every request, in whatever way, would be asked again as fast as it
    // answers: from the second failure in a row on, the pause comes first.
    const bool wait = ++failures > 1;
    if (answered) {
        // An answer that ended well with the file still short (cut to a length of its own, or
        // empty) leaves the reader waiting for bytes nothing else would bring: the rest is asked
        // for, as after any other failure.
        Again(wait);
    } else if (code >= 300 && code <= 399) {
        servers.removeOne(server);
        Again(wait);
    } else if (code == 500) {
        // The server's file no longer matches what is on disk: start it again.
        written = 0;
        version = 3;
        bool truncated;
        {
            std::lock_guard<std::mutex> lock(fileLock);
            truncated = file->resize(0);
        }
        if (truncated)
            Again(wait);
        else
            error = failure::FileWrite;
    } else if (code > 500) {
        error = code;
    } else {
        Retry(netError);
        return;
    }
    running = reply != nullptr;
}

// Network errors, time-outs and the other statuses never end the run's fetching on their own:
// after a growing pause the next host name is asked.
void Downloader::Retry(int networkError) {
    if (Rounds() >= NoticeRounds)
        SetStatus(tr("Error %1 while downloading from %2").arg(bidi::Ltr(networkError), bidi::Ltr(url)));
    Again(true);
}

// The next request, at once or after the pause of the rounds so far. Without a server left there
// is nothing to wait for: the next request fails at once, and says so.
void Downloader::Again(bool wait) {
    if (!wait || servers.isEmpty()) {
        Download();
        return;
    }
    const int rounds = Rounds();
    // Set before `running` clears, so that End never sees the run idle in between.
    retrying = true;
    running = false;
    pause->start(PauseMs(rounds));
}

// Rounds over all host names so far; the servers list is not empty.
int Downloader::Rounds() const {
    return attempt / (2 * static_cast<int>(servers.size()));
}

// The pause is over (End stops it first, and Download refuses a run that has ended).
void Downloader::Resume() {
    Download();
    retrying = false;
}
