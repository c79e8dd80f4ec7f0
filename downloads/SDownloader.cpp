#include "downloads/SDownloader.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStorageInfo>
#include <QUrl>

#include "base/Build.h"
#include "base/Edition.h"
#include "base/Failure.h"
#include "base/Network.h"

namespace {

constexpr int TransferTimeoutMs = 30000; // no data moving for this long aborts a transfer
constexpr int PollMs = 10;               // how often Stop(true) looks at busy
constexpr int WatchMs = 100;             // how often the retry pause looks at running
constexpr int FirstRedirect = 300;       // 30N names host N
constexpr int LastRedirect = 399;
constexpr int ChunkSize = 1 << 20; // bytes taken from the reply per read

} // namespace

SDownloader::SDownloader() {
    moveToThread(&thread);
    thread.start(QThread::currentThread()->priority());
    QMetaObject::invokeMethod(this, &SDownloader::Create, Qt::QueuedConnection);
}

SDownloader::~SDownloader() {
    running = false;
    // Everything the thread made goes on the thread; the object itself comes back to be deleted.
    QThread* owner = QThread::currentThread();
    QMetaObject::invokeMethod(
        this,
        [this, owner] {
            if (reply)
                reply->abort();
            reply = nullptr;
            manager.reset();
            file.reset();
            moveToThread(owner);
            ended.store(true, std::memory_order_release);
        },
        Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    (void)ended.load(std::memory_order_acquire);
}

void SDownloader::Create() {
    manager = std::make_unique<QNetworkAccessManager>();
    manager->setAutoDeleteReplies(true);
    manager->setTransferTimeout(TransferTimeoutMs);
    Network::Configure(manager.get());
    file = std::make_unique<QFile>();
}

void SDownloader::Configure(const Edition& edition) {
    QMetaObject::invokeMethod(
        this, [this, edition] { Network::Configure(manager.get(), edition); }, Qt::BlockingQueuedConnection);
}

void SDownloader::Start(const QString& templ, const QString& path, int size, int id) {
    busy = true;
    running = true;
    QMetaObject::invokeMethod(
        this, [this, templ, path, size, id] { Open(templ, path, size, id); }, Qt::QueuedConnection);
}

void SDownloader::Stop(bool wait) {
    running = false;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (reply)
                reply->abort();
        },
        Qt::QueuedConnection);
    while (wait && busy)
        QThread::msleep(PollMs);
}

// ---- the downloader's thread ----

void SDownloader::Open(const QString& templ, const QString& path, int size, int id) {
    result = Ended;
    entry = id;
    url = templ;
    expected = size;
    file->setFileName(path);
    if (size < 0) {
        End(failure::BadSize, 0);
        return;
    }
    // Unbuffered: every chunk goes to the disk as it arrives, and the position is what is on it.
    if (!file->open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        End(OpenFailed, file->error());
        return;
    }
    const qint64 length = file->size();
    if (size <= length) {
        End(0, 0, 1.0);
        return;
    }
    if (!file->seek(length)) {
        End(OpenFailed, file->error(), static_cast<double>(length) / size);
        return;
    }
    const QStorageInfo volume(path);
    if (volume.isValid() && volume.bytesAvailable() >= 0 && volume.bytesAvailable() < size - length) {
        End(NoSpace, 0);
        return;
    }
    shown = -1;
    ReportProgress();
    Download(build::FormatVersion, 0, 0);
}

void SDownloader::Download(int f, int host, int retry) {
    QString address = url.arg(retry % 2 ? QStringLiteral("s") : QString()).arg(host);
    address +=
        QStringLiteral("?r=%1&f=%2&v=%3&bytes=%4").arg(retry).arg(f).arg(build::Number).arg(file->pos());
    from = file->pos();
    reply = manager->get(QNetworkRequest(QUrl(address)));
    QNetworkReply* r = reply;
    connect(r, &QNetworkReply::readyRead, this, [this, r] {
        if (r == reply)
            Arrived();
    });
    connect(r, &QNetworkReply::finished, this, [this, r, f, host, retry] {
        if (r == reply)
            Finished(f, host, retry);
    });
}

void SDownloader::Arrived() {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!running || reply->error() != QNetworkReply::NoError || status > 299)
        return;
    // More than the rest of the file cannot be the file's own bytes (a server that sends the whole
    // file again, say): nothing of such an answer is written, and the file never grows past its
    // size. The announced length tells at once; without one, each chunk is held to the rest.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && from + announced.toLongLong() > expected) {
        Refuse();
        return;
    }
    // Through one buffer kept for the thread's life: a fresh array for every arrival costs more
    // than the copying itself.
    chunk.resize(ChunkSize);
    qint64 n;
    bool wrote = false;
    while ((n = reply->read(chunk.data(), static_cast<qint64>(chunk.size()))) > 0) {
        if (file->pos() + n > expected) {
            Refuse();
            return;
        }
        if (file->write(chunk.data(), n) != n) {
            result = WriteFailed;
            reply->abort();
            return;
        }
        wrote = true;
    }
    if (wrote)
        ReportProgress();
}

// A progress report only when the whole percentage the list shows changes: one for every chunk
// would flood the queue's thread, for labels that read the same.
void SDownloader::ReportProgress() {
    const double progress = Progress();
    const int percent = static_cast<int>(progress * 100);
    if (percent == shown)
        return;
    shown = percent;
    emit Reported(entry, progress, 0, 0);
}

// The answer is not the rest of the file: the transfer ends with nothing more written.
void SDownloader::Refuse() {
    result = Overlong;
    running = false;
    reply->abort();
}

void SDownloader::Finished(int f, int host, int retry) {
    const bool failed = reply->error() != QNetworkReply::NoError;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply = nullptr; // the manager deletes it
    if (running && (failed || (status >= FirstRedirect && status <= LastRedirect))) {
        if (status >= FirstRedirect && status <= LastRedirect) {
            Download(f, status - FirstRedirect, 0);
            return;
        }
        if (status < FirstRedirect) {
            if (WaitToRetry()) {
                Download(f, host, retry + 1);
                return;
            }
        } else if (status == Restart) {
            if (file->resize(0) && file->seek(0)) {
                Download(0, 0, 0);
                return;
            }
            result = Restart;
        } else {
            result = status;
        }
    }
    Final();
}

// The pause before the next try; false when a stop came meanwhile.
bool SDownloader::WaitToRetry() {
    for (int waited = 0; waited < retryPause; waited += WatchMs) {
        if (!running)
            return false;
        QThread::msleep(static_cast<unsigned long>(std::min<int>(WatchMs, retryPause - waited)));
    }
    return running;
}

void SDownloader::Final() {
    End(result, result == WriteFailed ? file->error() : 0);
}

// The last report about the file, after it is closed and busy is cleared.
void SDownloader::End(int code, int detail, double progress) {
    if (progress < 0)
        progress = Progress();
    file->close();
    busy = false;
    emit Reported(entry, progress, code, detail);
}

double SDownloader::Progress() const {
    return expected > 0 ? static_cast<double>(file->pos()) / expected : 0;
}
