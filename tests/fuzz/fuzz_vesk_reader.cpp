// Feeds arbitrary bytes to the container reader as a whole file, once through an input that
// reports its size and once through one that does not, then reads, seeks and reads again.
#include "playback/VeskReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace {

struct Input {
    const uint8_t* data;
    int64_t size;
    int64_t pos = 0;
    bool sized;
    AVIOContext* ctx = nullptr;

    Input(const uint8_t* d, size_t n, bool s) : data(d), size(int64_t(n)), sized(s) {
        auto* buffer = static_cast<unsigned char*>(av_malloc(4096));
        ctx = avio_alloc_context(buffer, 4096, 0, this, &Read, nullptr, &Seek);
        if (!ctx)
            abort();
    }
    ~Input() {
        av_freep(&ctx->buffer);
        avio_context_free(&ctx);
    }

    static int Read(void* opaque, uint8_t* buf, int n) {
        auto* in = static_cast<Input*>(opaque);
        if (in->pos >= in->size)
            return AVERROR_EOF;
        const int got = int(std::min<int64_t>(n, in->size - in->pos));
        std::memcpy(buf, in->data + in->pos, size_t(got));
        in->pos += got;
        return got;
    }
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* in = static_cast<Input*>(opaque);
        whence &= ~AVSEEK_FORCE;
        if (whence == AVSEEK_SIZE)
            return in->sized ? in->size : AVERROR(ENOSYS);
        if (whence == SEEK_END && !in->sized)
            return AVERROR(ENOSYS);
        const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? in->pos : in->size;
        if (base + offset < 0)
            return AVERROR(EINVAL);
        in->pos = base + offset;
        return in->pos;
    }
};

void Check(bool ok) {
    if (!ok)
        abort();
}

void CheckPacket(const VeskReader& r, const AVPacket* pkt) {
    Check(pkt->size >= 0);
    Check(pkt->stream_index >= 0 && unsigned(pkt->stream_index) < r.Context()->nb_streams);
    Check(pkt->pts == pkt->dts && pkt->pts >= 0);
    if (pkt->size > 0) {
        // Touch both ends so ASan sees any short buffer.
        volatile uint8_t sink = pkt->data[0];
        sink = pkt->data[pkt->size - 1];
        (void)sink;
    }
}

// Without a known input size nothing stops a table from claiming gigabyte packets, and
// av_get_packet then grows the packet in 50 MB steps before the read comes up short. That is
// bounded and FFmpeg's own behaviour, but it would slow the fuzzer to a crawl, so such packets are
// not read; short reads of modest overshoots still are.
bool WorthReading(const VeskReader& r, size_t size) {
    const int cur = r.CurrentOrdinal();
    if (cur < 0 || uint32_t(cur) >= r.EntryCount())
        return true;
    const VeskReader::Entry& e = r.EntryAt(uint32_t(cur));
    return e.pos + int64_t(e.size) <= int64_t(size) + 65536;
}

int ReadOne(VeskReader& r, AVPacket* pkt, size_t size) {
    if (!WorthReading(r, size))
        return -1;
    const int ret = r.ReadPacket(pkt);
    if (ret == 0) {
        CheckPacket(r, pkt);
        av_packet_unref(pkt);
    }
    return ret;
}

void Exercise(const uint8_t* data, size_t size, bool sized) {
    Input in(data, size, sized);
    VeskReader r;
    if (r.ReadHeader(in.ctx) != 0) {
        Check(!r.Context() && r.EntryCount() == 0);
        return;
    }
    const uint32_t total = r.EntryCount();
    Check(total > 0 && r.AudioEntryCount() > 0 && r.AudioPacketDuration() > 0);
    for (uint32_t j = 1; j < total; ++j)
        Check(r.EntryAt(j).pos > r.EntryAt(j - 1).pos &&
              r.EntryAt(j).timestamp >= r.EntryAt(j - 1).timestamp);

    AVPacket* pkt = av_packet_alloc();
    for (int i = 0; i < 32 && ReadOne(r, pkt, size) == 0; ++i) {
    }
    const int64_t duration = r.Context()->duration;
    const int flagsList[] = {VeskReader::SeekNearest, VeskReader::SeekBackward, VeskReader::SeekForward,
                             AVSEEK_FLAG_ANY};
    for (int i = 0; i < 12; ++i) {
        const uint8_t b = size ? data[(size_t(i) * 7919u) % size] : 0;
        int64_t ts = duration / 255 * b;
        if (i == 9)
            ts = -1;
        else if (i == 10)
            ts = INT64_MAX;
        else if (i == 11)
            ts = INT64_MIN;
        Check(r.ReadSeek(i & 1, ts, flagsList[(b + i) % 4]) == 0);
        Check(r.CurrentOrdinal() >= 0 && uint32_t(r.CurrentOrdinal()) <= total);
        for (int k = 0; k < 3 && ReadOne(r, pkt, size) == 0; ++k) {
        }
    }
    av_packet_free(&pkt);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
    Exercise(data, size, true);
    Exercise(data, size, false);
    return 0;
}
