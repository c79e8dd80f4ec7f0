#include "base/Build.h"
#include "base/Failure.h"
#include "playback/Decoder.h"

#include <algorithm>

#include <QDir>
#include <QStorageInfo>
#include <mutex>

#include "base/Configs.h"
#include "base/HandOver.h"
#include "base/SafeFile.h"
#include "playback/Downloader.h"
#include "playback/Player.h"
#include "playback/VeskReader.h"

// The media source: the file a run reads while the downloader still writes it, FFmpeg's I/O
// callbacks over it, the waits for data still arriving, and the playable time.

namespace {

constexpr int IoBufferSize = 131072;
constexpr int ReadAhead = 131071; // bytes that must lie ahead of the reader to read without waiting

} // namespace

void Decoder::OpenFile(const Medium& medium, const QString& dir) {
    const bool low = CONFS->vlow && medium.size[1] != 0;
    const QString path = QDir(dir).filePath(medium.FileName(low));
    // The downloader writes and truncates this file: a link in its place must not lead elsewhere.
    if (safefile::Open(file, path, QIODevice::ReadWrite) != 0)
        throw EX{failure::FileOpen, QFileDevice::OpenError, {}};
    PrepareDownload(medium, low, path);
}

void Decoder::PrepareDownload(const Medium& medium, bool low, const QString& path) {
    const int size = medium.size[low ? 1 : 0];
    if (size < 0)
        throw EX{BadSize, 0, {}};
    declared = size;
    // A file longer than any declared size is complete; its length must not wrap.
    const int length = static_cast<int>(std::min<qint64>(file.size(), Downloader::MaxSize));
    downloader->Reset(length, size);
    if (length >= size)
        return;
    const QStorageInfo volume(path);
    const qint64 left = Downloader::SpaceLeft(volume.bytesAvailable(), size, length);
    if (left < 0)
        throw EX{failure::FileSpace, static_cast<int>(-left / 1048576), volume.displayName()};
    downloader->SetServers(medium.cdn[low ? 1 : 0]);
    downloader->Start(downloader->Base() + medium.FileName(low), length, build::FormatVersion);
}

void Decoder::SetBasePath(const QString& path) {
    downloader->SetBase(path);
}

void Decoder::OpenContainer() {
    if (!demux.Alloc())
        throw EX{600, 0, {}};
    auto* buffer = static_cast<unsigned char*>(av_malloc(IoBufferSize));
    io = buffer ? avio_alloc_context(buffer, IoBufferSize, 0, this, &Decoder::Read, nullptr, &Decoder::Seek)
                : nullptr;
    if (!io) {
        av_free(buffer);
        throw EX{601, 0, {}};
    }
    int r = demux.Open(io);
    Raise();
    if (r == Demuxer::Foreign)
        throw EX{failure::NotCourseMedium, 0, {}};
    if (r < 0)
        throw EX{602, r, {}};
    r = demux.FindStreamInfo();
    Raise();
    if (r < 0)
        throw EX{603, r, {}};
    const int64_t us = demux.Context()->duration;
    duration = us > 0 ? static_cast<int>(us / 1000000) : 0;
}

// ---- I/O over the media file ----

int Decoder::Read(void* opaque, uint8_t* buf, int size) {
    auto* d = static_cast<Decoder*>(opaque);
    try {
        return d->ReadNow(buf, size);
    } catch (const EX& e) {
        d->failure = e;
        return AVERROR_EXIT;
    }
}

int Decoder::ReadNow(uint8_t* buf, int size) {
    if (stop)
        throw EX{};
    if (downloader->Written() - readPos <= ReadAhead && !AwaitData())
        return AVERROR(EAGAIN);
    int fileError = 0;
    const qint64 most = std::min<qint64>(size, Downloader::MaxSize - readPos);
    const qint64 n = downloader->ReadAt(readPos, reinterpret_cast<char*>(buf), most, &fileError);
    if (n < 0) {
        // A write that failed (a full disk) can spoil the next read of the same file: the write's
        // failure is what happened.
        if (const int error = downloader->Error())
            throw EX{error, downloader->FileError(), {}};
        throw EX{failure::FileRead, fileError, {}};
    }
    readPos += static_cast<int>(n);
    return n > 0 ? static_cast<int>(n) : AVERROR_EOF;
}

// Waits until the configured cushion beyond the reader has arrived. Reading pauses the picture only
// once what is decoded has been played. False when a seek was requested meanwhile.
bool Decoder::AwaitData() {
    AwaitPlayed();
    if (stop)
        throw EX{};
    const int start = downloader->Written();
    const int need = std::max(0, readPos - start) + CONFS->pcache * 1048576;
    const int target = std::min(declared - start, need);
    while (!seekRequested) {
        const int arrived = downloader->Written() - start;
        if (target <= arrived)
            break;
        if (const int error = downloader->Error())
            throw EX{error, downloader->FileError(), {}};
        // Released after the text is read, so that what its writer did is ordered before the
        // receiver for the race detector too.
        const QString status = downloader->Status();
        handover::Release();
        emit Loading(run, static_cast<double>(arrived) / target, status);
        QThread::msleep(50);
        if (stop)
            throw EX{};
    }
    emit Loading(run, 1, QString());
    return !seekRequested;
}

int64_t Decoder::Seek(void* opaque, int64_t offset, int whence) {
    auto* d = static_cast<Decoder*>(opaque);
    if (d->stop) {
        d->failure = EX{};
        return AVERROR_EXIT;
    }
    if (whence & AVSEEK_SIZE)
        return d->declared;
    if (offset < 0 || offset > Downloader::MaxSize)
        return AVERROR(EINVAL); // positions are 32-bit
    d->readPos = static_cast<int>(offset);
    return 0;
}

// ---- available time ----

int Decoder::DlTimeEmit() {
    std::lock_guard<std::mutex> l(dlLock);
    if (!open)
        return -1;
    const int written = downloader->Written();
    const int result = written >= declared ? duration.load() : AvailableAt(written);
    if (result <= available)
        return available;
    available = result;
    emit Downloading(run, result);
    return result;
}

// Seconds up to the last audio packet that begins before `written`, walking on from the last walk.
int Decoder::AvailableAt(int written) {
    const VeskReader* vesk = demux.Vesk();
    if (!vesk)
        return 0;
    const uint32_t count = vesk->AudioEntryCount();
    uint32_t i = static_cast<uint32_t>(indexCursor);
    while (i < count && vesk->AudioEntry(i).pos < written)
        i++;
    if (i >= count)
        return duration;
    if (i == 0)
        return 0;
    indexCursor = static_cast<int>(i - 1);
    return static_cast<int>(vesk->AudioEntry(i - 1).timestamp * audioBase.num / audioBase.den);
}
