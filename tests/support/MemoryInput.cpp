/*
 * Feeds an AVIOContext from a byte array, with the object itself passed to the callbacks as
 * opaque. Read and Seek share one position: Read ends at the available bytes, while Seek takes the
 * end from the reported size, so the two may disagree.
 */
#include "support/MemoryInput.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

MemoryInput::MemoryInput(QByteArray data, int bufferSize)
    : data_(std::move(data)), reported_(data_.size()), available_(data_.size()) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(size_t(bufferSize)));
    if (buffer)
        ctx_ =
            avio_alloc_context(buffer, bufferSize, 0, this, &MemoryInput::Read, nullptr, &MemoryInput::Seek);
    // Either allocation failing ends here; av_free accepts null.
    if (!ctx_) {
        av_free(buffer);
        throw std::bad_alloc();
    }
}

MemoryInput::~MemoryInput() {
    // libavformat may have replaced the buffer since construction, so the current one is freed,
    // before the context that points to it.
    av_freep(&ctx_->buffer);
    avio_context_free(&ctx_);
}

int MemoryInput::Read(void* opaque, uint8_t* buf, int size) {
    auto* self = static_cast<MemoryInput*>(opaque);
    ++self->reads_;
    const qint64 end = std::min<qint64>(self->available_, self->data_.size());
    if (self->pos_ >= end)
        return AVERROR_EOF;
    const int n = int(std::min<qint64>(size, end - self->pos_));
    std::memcpy(buf, self->data_.constData() + self->pos_, size_t(n));
    self->pos_ += n;
    return n;
}

int64_t MemoryInput::Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<MemoryInput*>(opaque);
    ++self->seeks_;
    whence &= ~AVSEEK_FORCE;
    // Answered before the failure switch, so size queries still work while seeks fail.
    if (whence == AVSEEK_SIZE)
        return self->reported_ >= 0 ? self->reported_ : AVERROR(ENOSYS);
    if (self->failSeeks_)
        return AVERROR(EIO);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = self->pos_;
    else if (whence == SEEK_END) {
        if (self->reported_ < 0)
            return AVERROR(ENOSYS);
        base = self->reported_;
    } else if (whence != SEEK_SET)
        return AVERROR(EINVAL);
    if (base + offset < 0)
        return AVERROR(EINVAL);
    // A position past the end is accepted; the next Read then reports end of file.
    self->pos_ = base + offset;
    return self->pos_;
}
