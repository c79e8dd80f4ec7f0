/*
 * Opens a container through FFmpeg's I/O layer, lets VeskReader parse its header and table, and
 * prints the result as plain text. The report goes to stdout and failures to stderr, with exit
 * code 1. ReadHeader must succeed before the streams, counts or entries are touched, since they
 * are filled from it.
 */
#include "tools/vesk-pack/Info.h"
#include "tools/vesk-pack/AvError.h"

#include "playback/VeskReader.h"

#include <memory>

#include <QFile>
#include <QTextStream>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

// avio_closep wants the address of the pointer and clears it; here that is the deleter's own copy.
struct IoCloser {
    void operator()(AVIOContext* pb) const { avio_closep(&pb); }
};

QString KindName(uint8_t kind) {
    switch (kind) {
    case VeskReader::Audio:
        return QStringLiteral("audio");
    case VeskReader::VideoDelta:
        return QStringLiteral("video");
    case VeskReader::VideoKey:
        return QStringLiteral("video-key");
    default:
        return QStringLiteral("video-other");
    }
}

// The ordinal counts audio and video entries together, in table order, and must be below
// EntryCount.
QString EntryLine(const VeskReader& r, uint32_t ordinal) {
    const VeskReader::Entry& e = r.EntryAt(ordinal);
    return QStringLiteral("#%1 %2 size %3 pos %4 time %5 distance %6")
        .arg(ordinal)
        .arg(KindName(e.kind))
        .arg(e.size)
        .arg(e.pos)
        .arg(e.timestamp)
        .arg(e.distance);
}

} // namespace

int PrintInfo(const QString& path) {
    QTextStream err(stderr);
    AVIOContext* raw = nullptr;
    int ret = avio_open(&raw, QFile::encodeName(path).constData(), AVIO_FLAG_READ);
    if (ret < 0) {
        err << "vesk-pack: cannot open " << path << ": " << AvError(ret) << "\n";
        return 1;
    }
    // Declared before the reader, so it is destroyed after it and the reader never outlives its
    // input.
    std::unique_ptr<AVIOContext, IoCloser> pb(raw);
    VeskReader r;
    if ((ret = r.ReadHeader(pb.get())) < 0) {
        err << "vesk-pack: " << path << " is not a readable container: " << AvError(ret) << "\n";
        return 1;
    }

    const AVFormatContext* ctx = r.Context();
    // Stream 0 is read as the audio; the video, when there is one, is stream 1.
    const AVCodecParameters* a = ctx->streams[0]->codecpar;
    // Counted by walking the table, each key entry adding 1, so the figure reflects the entries
    // themselves.
    uint32_t keyframes = 0;
    for (uint32_t i = 0; i < r.EntryCount(); ++i)
        keyframes += r.EntryAt(i).kind == VeskReader::VideoKey;

    QTextStream out(stdout);
    out << "file: " << path << "\n";
    out << "version: " << r.Version() << "\n";
    out << "has video: " << (r.HasVideo() ? 1 : 0) << "\n";
    out << "duration: " << r.DurationSeconds() << " s\n";
    // FFmpeg returns null for a format number it does not know; the report then shows "?" beside
    // the raw number.
    const char* sf = av_get_sample_fmt_name(static_cast<AVSampleFormat>(a->format));
    out << "audio: " << r.AudioEntryCount() << " packets, sample format " << (sf ? sf : "?") << " ("
        << a->format << "), extradata " << a->extradata_size << " bytes, " << a->ch_layout.nb_channels
        << " channels, " << a->sample_rate << " Hz\n";
    if (ctx->nb_streams > 1) {
        const AVCodecParameters* v = ctx->streams[1]->codecpar;
        const char* pf = av_get_pix_fmt_name(static_cast<AVPixelFormat>(v->format));
        out << "video: " << r.VideoEntryCount() << " packets, pixel format " << (pf ? pf : "?") << " ("
            << v->format << "), extradata " << v->extradata_size << " bytes, " << v->width << "x" << v->height
            << "\n";
    }
    out << "entries: " << r.EntryCount() << "\n";
    out << "keyframes: " << keyframes << "\n";
    out << "audio packet duration: " << r.AudioPacketDuration() << " us\n";
    out << "seek span: " << r.SeekSpan() << " packets\n";
    out << "first entry: " << EntryLine(r, 0) << "\n";
    out << "last entry: " << EntryLine(r, r.EntryCount() - 1) << "\n";
    return 0;
}
