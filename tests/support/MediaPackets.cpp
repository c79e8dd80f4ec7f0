/*
 * Loads all packets of a media file into memory and reduces decoded frames to hashes, so that two
 * files can be compared packet by packet or frame by frame. `ReadSource` goes through
 * libavformat's demuxer and `ReadVesk` through `VeskReader`, but both fill the same `MediaPackets`
 * with audio as stream 0 and video as stream 1. `Stream` picks one of them, and its result goes
 * into `DecodeHashes` with the matching codec parameters. `MediaPackets` owns those parameters and
 * frees them.
 */
#include "support/MediaPackets.h"

#include "playback/VeskReader.h"

#include <memory>

#include <QCryptographicHash>
#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace {

QString AvError(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

// These deleters let `unique_ptr` release FFmpeg objects on every return path. The FFmpeg
// functions want the address of a pointer and null it, which here affects only the by-value
// parameter.
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct InputCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct IoCloser {
    void operator()(AVIOContext* pb) const { avio_closep(&pb); }
};

MediaPacket Copy(const AVPacket* pkt, int stream) {
    MediaPacket m;
    m.stream = stream;
    // A deep copy: the packet's own buffer is released by the `av_packet_unref` that follows in
    // the read loops.
    m.data = QByteArray(reinterpret_cast<const char*>(pkt->data), pkt->size);
    m.flags = pkt->flags;
    m.pts = pkt->pts;
    m.dts = pkt->dts;
    m.pos = pkt->pos;
    return m;
}

AVCodecParameters* CopyPar(const AVCodecParameters* from) {
    AVCodecParameters* par = avcodec_parameters_alloc();
    // On failure the free call also nulls `par`, so the caller gets either a complete copy or
    // null.
    if (par && avcodec_parameters_copy(par, from) < 0)
        avcodec_parameters_free(&par);
    return par;
}

} // namespace

MediaPackets::~MediaPackets() {
    avcodec_parameters_free(&audio);
    avcodec_parameters_free(&video);
}

MediaPackets::MediaPackets(MediaPackets&& o) noexcept
    : error(std::move(o.error)), packets(std::move(o.packets)), audio(o.audio), video(o.video),
      audioTimeBase(o.audioTimeBase), videoTimeBase(o.videoTimeBase) {
    // The pointers were copied above; without this reset both destructors would free the same
    // parameters.
    o.audio = nullptr;
    o.video = nullptr;
}

// The pointers lead into `packets`, so they are good only while this object lives and its list is
// left unchanged.
std::vector<const MediaPacket*> MediaPackets::Stream(int stream) const {
    std::vector<const MediaPacket*> out;
    for (const MediaPacket& p : packets)
        if (p.stream == stream)
            out.push_back(&p);
    return out;
}

MediaPackets ReadSource(const QString& path) {
    MediaPackets m;
    AVFormatContext* raw = nullptr;
    int ret = avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr);
    if (ret < 0) {
        m.error = AvError(ret);
        return m;
    }
    // Ownership is taken only after a successful open, since a failed one leaves nothing to close.
    std::unique_ptr<AVFormatContext, InputCloser> ic(raw);
    if ((ret = avformat_find_stream_info(ic.get(), nullptr)) < 0) {
        m.error = AvError(ret);
        return m;
    }
    const int a = av_find_best_stream(ic.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const int v = av_find_best_stream(ic.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // Audio is required, video is optional: a negative `v` matches no packet's stream index below.
    if (a < 0) {
        m.error = QStringLiteral("no audio");
        return m;
    }
    m.audio = CopyPar(ic->streams[a]->codecpar);
    m.audioTimeBase = ic->streams[a]->time_base;
    if (v >= 0) {
        m.video = CopyPar(ic->streams[v]->codecpar);
        m.videoTimeBase = ic->streams[v]->time_base;
    }
    std::unique_ptr<AVPacket, PacketFreer> pkt(av_packet_alloc());
    while ((ret = av_read_frame(ic.get(), pkt.get())) >= 0) {
        // Renumbers by kind, whatever the order in the file. With video at index 0 and audio at 1,
        // `a` is 1 and `v` is 0, so a packet of stream 0 is stored as 1. Packets of other streams
        // are dropped.
        if (pkt->stream_index == a || pkt->stream_index == v)
            m.packets.push_back(Copy(pkt.get(), pkt->stream_index == a ? 0 : 1));
        av_packet_unref(pkt.get());
    }
    // End of file is the normal way out. After any other error, the packets read so far stay in
    // the result beside the message.
    if (ret != AVERROR_EOF)
        m.error = AvError(ret);
    return m;
}

MediaPackets ReadVesk(const QString& path) {
    MediaPackets m;
    AVIOContext* raw = nullptr;
    int ret = avio_open(&raw, QFile::encodeName(path).constData(), AVIO_FLAG_READ);
    if (ret < 0) {
        m.error = AvError(ret);
        return m;
    }
    // Declared before the reader, and so closed after the reader is destroyed.
    std::unique_ptr<AVIOContext, IoCloser> pb(raw);
    VeskReader r;
    if ((ret = r.ReadHeader(pb.get())) < 0) {
        m.error = AvError(ret);
        return m;
    }
    const AVFormatContext* ctx = r.Context();
    m.audio = CopyPar(ctx->streams[0]->codecpar);
    m.audioTimeBase = ctx->streams[0]->time_base;
    if (ctx->nb_streams > 1) {
        m.video = CopyPar(ctx->streams[1]->codecpar);
        m.videoTimeBase = ctx->streams[1]->time_base;
    }
    std::unique_ptr<AVPacket, PacketFreer> pkt(av_packet_alloc());
    while ((ret = r.ReadPacket(pkt.get())) >= 0) {
        // The container's index is kept as it is, which relies on audio being stream 0 and video
        // stream 1.
        m.packets.push_back(Copy(pkt.get(), pkt->stream_index));
        av_packet_unref(pkt.get());
    }
    if (ret != AVERROR_EOF)
        m.error = AvError(ret);
    return m;
}

// Hashes only the picture or sample bytes. Each video row is added separately because `linesize`
// may include padding, whose content would make equal pictures differ.
QByteArray FrameHash(const AVFrame* frame, bool video) {
    QCryptographicHash h(QCryptographicHash::Sha1);
    if (video) {
        const auto fmt = static_cast<AVPixelFormat>(frame->format);
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(fmt);
        for (int plane = 0; plane < av_pix_fmt_count_planes(fmt); ++plane) {
            const int bytes = av_image_get_linesize(fmt, frame->width, plane);
            const bool chroma = plane == 1 || plane == 2;
            // Chroma height is rounded up: with vertical subsampling by two, 240 lines give 120
            // rows and 241 give 121. An alpha plane has full height.
            const int rows = chroma ? AV_CEIL_RSHIFT(frame->height, desc->log2_chroma_h) : frame->height;
            for (int y = 0; y < rows; ++y)
                h.addData(reinterpret_cast<const char*>(frame->data[plane] + y * frame->linesize[plane]),
                          bytes);
        }
    } else {
        const auto fmt = static_cast<AVSampleFormat>(frame->format);
        const int channels = frame->ch_layout.nb_channels;
        const bool planar = av_sample_fmt_is_planar(fmt);
        // Planar audio has one buffer per channel, packed audio a single interleaved one. 1024
        // stereo float samples are two planes of 4096 bytes, or one of 8192.
        const int planeBytes = frame->nb_samples * av_get_bytes_per_sample(fmt) * (planar ? 1 : channels);
        // `extended_data` covers every channel, whereas `data` has room for only a fixed number of
        // planes.
        for (int plane = 0; plane < (planar ? channels : 1); ++plane)
            h.addData(reinterpret_cast<const char*>(frame->extended_data[plane]), planeBytes);
    }
    return h.result();
}

// Decodes the packets in the order given and returns one hash per frame in output order. `error`
// must not be null and is written only on failure, when the hashes made so far are still returned;
// `pts` may be null.
std::vector<QByteArray> DecodeHashes(const AVCodecParameters* par,
                                     const std::vector<const MediaPacket*>& packets, QString* error,
                                     std::vector<int64_t>* pts) {
    std::vector<QByteArray> out;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    std::unique_ptr<AVCodecContext, CodecFreer> dec(avcodec_alloc_context3(codec));
    int ret;
    if (!codec || !dec || (ret = avcodec_parameters_to_context(dec.get(), par)) < 0) {
        *error = QStringLiteral("no decoder");
        return out;
    }
    dec->thread_count = 1;
    if ((ret = avcodec_open2(dec.get(), codec, nullptr)) < 0) {
        *error = QStringLiteral("open: ") + AvError(ret);
        return out;
    }
    const bool video = par->codec_type == AVMEDIA_TYPE_VIDEO;
    std::unique_ptr<AVPacket, PacketFreer> pkt(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    // Takes out every frame that is ready. EAGAIN means the decoder wants more input and EOF that
    // it is flushed; both are normal ends, anything else is a failure.
    auto drain = [&]() -> bool {
        while ((ret = avcodec_receive_frame(dec.get(), frame.get())) >= 0) {
            out.push_back(FrameHash(frame.get(), video));
            if (pts)
                pts->push_back(frame->pts);
            av_frame_unref(frame.get());
        }
        if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) {
            *error = QStringLiteral("receive: ") + AvError(ret);
            return false;
        }
        return true;
    };
    for (const MediaPacket* p : packets) {
        // `av_new_packet` adds the zeroed padding that decoders may read past the data, which the
        // stored QByteArray does not promise.
        if (av_new_packet(pkt.get(), p->data.size()) < 0) {
            *error = QStringLiteral("out of memory");
            return out;
        }
        memcpy(pkt->data, p->data.constData(), size_t(p->data.size()));
        pkt->flags = p->flags;
        pkt->pts = p->pts;
        pkt->dts = p->dts;
        ret = avcodec_send_packet(dec.get(), pkt.get());
        av_packet_unref(pkt.get());
        if (ret < 0) {
            *error = QStringLiteral("send: ") + AvError(ret);
            return out;
        }
        // Emptying the decoder after each packet leaves it ready for the next, so the send above
        // need not handle EAGAIN.
        if (!drain())
            return out;
    }
    // A null packet starts the flush; without it, frames held back for reordering would be missing
    // at the end.
    avcodec_send_packet(dec.get(), nullptr);
    drain();
    return out;
}
