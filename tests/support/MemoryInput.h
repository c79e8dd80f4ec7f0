#pragma once

#include <QByteArray>
#include <QtGlobal>

extern "C" {
#include <libavformat/avio.h>
}

// An AVIOContext over bytes in memory, standing in for the decoder's file callbacks. It can hide
// its size (like a pipe), claim a size other than the bytes it has (like the decoder, which
// reports the declared size of a file still arriving), hold back bytes that have "not arrived
// yet", and fail seeks. It counts the callbacks so tests can tell whether an operation did I/O.
class MemoryInput {
public:
    static constexpr qint64 UnknownSize = -1;

    explicit MemoryInput(QByteArray data, int bufferSize = 4096);
    ~MemoryInput();
    MemoryInput(const MemoryInput&) = delete;
    MemoryInput& operator=(const MemoryInput&) = delete;

    AVIOContext* Context() const { return ctx_; }

    // What AVSEEK_SIZE answers; UnknownSize makes every size query fail. Default: the data size.
    void SetReportedSize(qint64 size) { reported_ = size; }
    // Reads see only the first `bytes`; beyond them they end early or report end of file.
    void SetAvailable(qint64 bytes) { available_ = bytes; }
    void SetFailSeeks(bool fail) { failSeeks_ = fail; }

    int Reads() const { return reads_; }
    int Seeks() const { return seeks_; }

private:
    static int Read(void* opaque, uint8_t* buf, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);

    QByteArray data_;
    AVIOContext* ctx_ = nullptr;
    qint64 pos_ = 0;
    qint64 reported_;
    qint64 available_;
    bool failSeeks_ = false;
    int reads_ = 0;
    int seeks_ = 0;
};
