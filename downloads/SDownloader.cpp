#include "downloads/SDownloader.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStorageInfo>
#include <QTimer>
#include <QUrl>

#include "base/Build.h"
#include "base/Edition.h"
#include "base/Failure.h"
#include "base/Network.h"
#include "base/SafeFile.h"

namespace {

constexpr int TransferTimeoutMs = 30000; // no data moving for this long aborts a transfer
constexpr int PollMs = 10;               // how often Stop(true) looks at busy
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
            // What a stop would end ends here, with its final report.
            Abort();
            reply = nullptr;
            pause.reset();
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
    pause = std::make_unique<QTimer>();
    pause->setSingleShot(true);
    // A coarse timer may end a pause of seconds some hundred milliseconds early.
    pause->setTimerType(Qt::PreciseTimer);
    connect(pause.get(), &QTimer::timeout, this, &SDownloader::Resume);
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
    QMetaObject::invokeMethod(this, &SDownloader::Abort, Qt::QueuedConnection);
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
    failures = 0;
    // Unbuffered: every chunk goes to the disk as it arrives, and the position is what is on it.
    // A link in the file's place is refused: what we append to or truncate is the course's own file.
    if (safefile::Open(*file, path, QIODevice::ReadWrite | QIODevice::Unbuffered) != 0) {
        End(OpenFailed, QFileDevice::OpenError);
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
    got = 0;
    dropped = 0;
    sized = false;
    reply = manager->get(QNetworkRequest(QUrl(address)));
    QNetworkReply* r = reply;
    transfer::HoldToMinimumRate(r, rateWindow);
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
    if (!running || reply->error() != QNetworkReply::NoError || status > 299) {
        if (transfer::Drop(reply, &dropped))
            reply->abort();
        return;
    }
    if (!sized) {
        sized = true;
        if (!Place()) {
            reply->abort();
            return;
        }
    }
    // Through one buffer kept for the thread's life: a fresh array for every arrival costs more
    // than the copying itself.
    chunk.resize(ChunkSize);
    qint64 n;
    bool wrote = false;
    while ((n = reply->read(chunk.data(), static_cast<qint64>(chunk.size()))) > 0) {
        // An answer without an announced length is held to the file's size chunk by chunk: what
        // goes beyond it is not the file's, and nothing of it is written.
        if (file->pos() + n > static_cast<qint64>(expected) + build::SizeMargin) {
            reply->abort();
            return;
        }
        if (file->write(chunk.data(), n) != n) {
            result = WriteFailed;
            reply->abort();
            return;
        }
        got += n;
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

// Where an answer's bytes go, decided by its range and announced length before any is written. A
// 206 that does not begin where the file ends is another part of the file, and refused. The rest of
// the file goes after what is on disk. The whole file, sent to a request that asked for the rest
// (a caching proxy that drops the query does that), is written anew from byte 0: its bytes are the
// server's file as it is now, which what is on disk may no longer match. Any other length is not
// the file: nothing of it is written, and the attempt counts as failed (the caller aborts it, and
// the next try comes after the pause). Without an announced length every chunk is held to the size.
bool SDownloader::Place() {
    if (!transfer::StartsAt(reply, from))
        return false;
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!announced.isValid())
        return true;
    const qint64 length = announced.toLongLong();
    if (from + length == expected)
        return true;
    // Only a whole answer can be the whole file again.
    const bool partial =
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == transfer::PartialContent;
    if (partial || from == 0 || length != expected)
        return false;
    if (!file->resize(0) || !file->seek(0)) {
        result = WriteFailed;
        return false;
    }
    from = 0;
    return true;
}

void SDownloader::Finished(int f, int host, int retry) {
    const bool failed = reply->error() != QNetworkReply::NoError;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Done or aborted, nothing more of it is read: the manager deletes it once this slot returns.
    reply->disconnect(this);
    reply = nullptr;
    const bool redirect = status >= FirstRedirect && status <= LastRedirect;
    // An answer that ends well but brings nothing while the file is short is no answer either:
    // asked again at once, the same server would give the same nothing, in a loop.
    const bool empty = !failed && !redirect && got == 0 && file->pos() < expected;
    if (!running || !(failed || redirect || empty)) {
        Final();
        return;
    }
    if (got > 0)
        failures = 0;
    // A server that fails every request, in whatever way, would be asked again as fast as it
    // answers: from the second failure in a row on, the pause before the next try comes first.
    const bool again = ++failures > 1;
    if (redirect) {
        Next(f, status - FirstRedirect, 0, again);
        return;
    }
    if (status < FirstRedirect) {
        Next(f, host, retry + 1, true);
        return;
    }
    if (status == Restart) {
        if (file->resize(0) && file->seek(0)) {
            Next(0, 0, 0, again);
            return;
        }
        result = Restart;
    } else {
        result = status;
    }
    Final();
}

// The next try, at once or after the pause; the pause is a timer, so the thread's events (the
// abort of what came before, a stop) go on meanwhile.
void SDownloader::Next(int f, int host, int retry, bool wait) {
    if (!wait) {
        Download(f, host, retry);
        return;
    }
    next = {f, host, retry};
    pause->start(retryPause);
}

void SDownloader::Resume() {
    if (!running) {
        Final();
        return;
    }
    Download(next.f, next.host, next.retry);
}

// Posted by Stop: ends the transfer in flight (its end reports), or the pause before the next one.
void SDownloader::Abort() {
    if (reply) {
        reply->abort();
    } else if (pause->isActive()) {
        pause->stop();
        Final();
    }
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
