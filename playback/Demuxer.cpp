/*
 * Lets a single container reader at the input: Alloc creates it, Open probes the first bytes
 * before it parses the header, and packet reads and seeks then forward straight to it, so they
 * need Alloc first.
 */
#include "playback/Demuxer.h"

#include <cstring>
#include <vector>

namespace {
constexpr int ProbeBytes = 2048;
}

bool Demuxer::Alloc() {
    Close();
    vesk = std::make_unique<VeskReader>();
    return true;
}

bool Demuxer::Claimed(AVIOContext* pb) {
    std::vector<uint8_t> buf(ProbeBytes + AVPROBE_PADDING_SIZE, 0);
    const int n = avio_read(pb, buf.data(), ProbeBytes);
    // Rewinds so that ReadHeader starts at byte 0 again, not after the probed bytes.
    avio_seek(pb, 0, SEEK_SET);
    if (n <= 0)
        return false;
    AVProbeData probe{};
    probe.buf = buf.data();
    probe.buf_size = n;
    return VeskReader::Probe(&probe) == AVPROBE_SCORE_MAX;
}

int Demuxer::Open(AVIOContext* pb) {
    if (!vesk)
        return AVERROR(EINVAL);
    // A failed read and an unclaimed container both give false; the context's error tells them
    // apart, so empty input without an error is Foreign.
    if (!Claimed(pb))
        return pb->error < 0 ? pb->error : Foreign;
    return vesk->ReadHeader(pb);
}

int Demuxer::FindStreamInfo() {
    AVFormatContext* ctx = vesk->Context();
    // Zero streams pass this loop and fail at the return below.
    for (unsigned i = 0; i < ctx->nb_streams; i++)
        if (ctx->streams[i]->codecpar->codec_id == AV_CODEC_ID_NONE)
            return AVERROR_INVALIDDATA;
    return ctx->nb_streams > 0 ? 0 : AVERROR_STREAM_NOT_FOUND;
}

int Demuxer::Read(AVPacket* pkt) {
    return vesk->ReadPacket(pkt);
}

int Demuxer::Seek(int stream, int64_t timestamp, int flags) {
    return vesk->ReadSeek(stream, timestamp, flags);
}

void Demuxer::Close() {
    if (vesk) {
        vesk->ReadClose();
        vesk.reset();
    }
}

AVFormatContext* Demuxer::Context() const {
    return vesk ? vesk->Context() : nullptr;
}
