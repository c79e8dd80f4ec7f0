#include "playback/Demuxer.h"

#include <cstring>
#include <vector>

namespace {
constexpr int ProbeBytes = 2048;
}

bool Demuxer::Alloc() {
    Close();
    stock = avformat_alloc_context();
    return stock != nullptr;
}

bool Demuxer::Claimed(AVIOContext* pb) {
    std::vector<uint8_t> buf(ProbeBytes + AVPROBE_PADDING_SIZE, 0);
    const int n = avio_read(pb, buf.data(), ProbeBytes);
    avio_seek(pb, 0, SEEK_SET);
    if (n <= 0)
        return false;
    AVProbeData probe{};
    probe.buf = buf.data();
    probe.buf_size = n;
    return VeskReader::Probe(&probe) == AVPROBE_SCORE_MAX;
}

int Demuxer::Open(AVIOContext* pb) {
    if (Claimed(pb)) {
        avformat_free_context(stock);
        stock = nullptr;
        vesk = std::make_unique<VeskReader>();
        return vesk->ReadHeader(pb);
    }
    stock->pb = pb;
    stock->flags |= AVFMT_FLAG_CUSTOM_IO;
    // On failure FFmpeg frees the context and clears the pointer.
    return avformat_open_input(&stock, nullptr, nullptr, nullptr);
}

int Demuxer::FindStreamInfo() {
    if (stock)
        return avformat_find_stream_info(stock, nullptr);
    AVFormatContext* ctx = vesk->Context();
    for (unsigned i = 0; i < ctx->nb_streams; i++)
        if (ctx->streams[i]->codecpar->codec_id == AV_CODEC_ID_NONE)
            return AVERROR_INVALIDDATA;
    return ctx->nb_streams > 0 ? 0 : AVERROR_STREAM_NOT_FOUND;
}

int Demuxer::Read(AVPacket* pkt) {
    return stock ? av_read_frame(stock, pkt) : vesk->ReadPacket(pkt);
}

int Demuxer::Seek(int stream, int64_t timestamp, int flags) {
    if (stock)
        return av_seek_frame(stock, stream, timestamp, flags);
    return vesk->ReadSeek(stream, timestamp, flags);
}

void Demuxer::Flush() {
    if (stock)
        avformat_flush(stock);
}

void Demuxer::Close() {
    if (vesk) {
        vesk->ReadClose();
        vesk.reset();
    }
    if (stock)
        avformat_close_input(&stock);
}

AVFormatContext* Demuxer::Context() const {
    return stock ? stock : (vesk ? vesk->Context() : nullptr);
}
