/*
 * Pack copies one AAC track and at most one H.264 track into the container without re-encoding.
 * The layout is a header, a table with the kind and size of each packet, then the payloads, each
 * behind a prefix byte. The input is read once: payloads go to a spill file and a small record per
 * packet stays in memory. Interleave then fixes the order, the sizes are summed against the limit,
 * and table and payloads are written in that same order. Errors come back as text, empty on
 * success, and the output appears only when it is complete.
 */
#include "tools/vesk-pack/Packer.h"
#include "tools/vesk-pack/AvError.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace {

// The largest value of the header's 16-bit fields. CheckAudio and CheckVideo compare against it so
// that the quint16 casts in Pack lose nothing.
constexpr quint32 kU16Max = 0xFFFF;
// Limit for header, table and payloads together, 4294967296 bytes; a file of exactly that size
// still passes.
constexpr quint64 kDataLimit = quint64(1) << 32;

// Flags of the source packet that survive in the stored prefix byte; the keyframe flag is carried
// by the entry's kind instead.
constexpr int kPrefixFlags = AV_PKT_FLAG_CORRUPT | AV_PKT_FLAG_DISCARD | AV_PKT_FLAG_DISPOSABLE;

// Stored in the low four bits of an entry's lead byte, beside the size width in the high four.
enum Kind : quint8 { KindAudio = 0, KindDelta = 1, KindKey = 2 };

// One record per packet is kept in memory, while the payload itself waits on disk.
struct Packet {
    qint64 spill;   // offset of the payload in the spill file
    quint32 stored; // payload + prefix byte
    qint64 ts;      // decoding time in the stream's time base, for the interleave
    quint8 kind;
    quint8 prefix;
};

struct InputCloser {
    void operator()(AVFormatContext* ic) const { avformat_close_input(&ic); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

QString CodecName(const AVCodecParameters* par) {
    const char* name = avcodec_get_name(par->codec_id);
    return name ? QString::fromUtf8(name) : QStringLiteral("unknown");
}

QString StreamList(const std::vector<int>& streams) {
    QStringList s;
    for (int i : streams)
        s << QStringLiteral("#%1").arg(i);
    return s.join(QStringLiteral(", "));
}

// The narrowest size field for a stored size, as the lead byte's high nibble.
quint8 WidthNibble(quint32 stored) {
    // The stored size includes the prefix byte, so a payload of 254 bytes still fits one size byte
    // (255), while one of 255 needs two (256). Nibble 0 stands for a four-byte field.
    if (stored <= 0xFF)
        return 1;
    if (stored <= 0xFFFF)
        return 2;
    if (stored <= 0xFFFFFF)
        return 3;
    return 0;
}

// The lead byte plus the size field: nibble 1 takes 2 bytes, 2 takes 3, 3 takes 4, and 0 takes 5.
// This must agree with the switch that writes the table in Pack, or the computed file size is
// wrong.
int TableEntryBytes(quint8 nibble) {
    return nibble == 0 ? 5 : 1 + nibble;
}

// Returns the first problem found, or an empty string. Signed fields are tested for zero and below
// before they are cast to unsigned, where a negative number would look huge. A 48000 Hz track
// passes; one at 96000 Hz does not fit the 16-bit field and is refused.
QString CheckAudio(const AVStream* st) {
    const AVCodecParameters* par = st->codecpar;
    if (par->codec_id != AV_CODEC_ID_AAC)
        return QStringLiteral("audio track #%1 is %2; only AAC is supported")
            .arg(st->index)
            .arg(CodecName(par));
    if (par->extradata_size <= 0)
        return QStringLiteral("AAC track #%1 carries no AudioSpecificConfig (ADTS stream?); remux it into "
                              "MP4 or M4A first")
            .arg(st->index);
    if (quint32(par->extradata_size) > kU16Max)
        return QStringLiteral("audio track #%1: extradata of %2 bytes is larger than 65535")
            .arg(st->index)
            .arg(par->extradata_size);
    if (par->sample_rate <= 0)
        return QStringLiteral("audio track #%1 has no sample rate").arg(st->index);
    if (quint32(par->sample_rate) > kU16Max)
        return QStringLiteral("audio track #%1: sample rate %2 Hz is above 65535 Hz, which the container "
                              "cannot store")
            .arg(st->index)
            .arg(par->sample_rate);
    if (par->ch_layout.nb_channels <= 0 || quint32(par->ch_layout.nb_channels) > kU16Max)
        return QStringLiteral("audio track #%1: unsupported channel count %2")
            .arg(st->index)
            .arg(par->ch_layout.nb_channels);
    return {};
}

// Works like CheckAudio. The extradata size is tested before its first byte is read, so an empty
// block is never dereferenced.
QString CheckVideo(const AVStream* st) {
    const AVCodecParameters* par = st->codecpar;
    if (par->codec_id != AV_CODEC_ID_H264)
        return QStringLiteral("video track #%1 is %2; only H.264 is supported")
            .arg(st->index)
            .arg(CodecName(par));
    // avcC starts with configurationVersion 1; an Annex B stream (raw .h264, MPEG-TS) starts with a
    // start code and its packets are not length-prefixed.
    if (par->extradata_size <= 0 || par->extradata[0] != 1)
        return QStringLiteral("H.264 track #%1 is not in avcC form (Annex B byte stream?); remux it into "
                              "MP4 first")
            .arg(st->index);
    if (quint32(par->extradata_size) > kU16Max)
        return QStringLiteral("video track #%1: extradata of %2 bytes is larger than 65535")
            .arg(st->index)
            .arg(par->extradata_size);
    if (par->width <= 0 || par->height <= 0 || quint32(par->width) > kU16Max ||
        quint32(par->height) > kU16Max)
        return QStringLiteral("video track #%1: unsupported frame size %2x%3")
            .arg(st->index)
            .arg(par->width)
            .arg(par->height);
    // FFmpeg uses -1 for an unknown pixel format, so the sign is checked before the cast.
    if (par->format < 0 || quint32(par->format) > kU16Max)
        return QStringLiteral("video track #%1: pixel format unknown").arg(st->index);
    return {};
}

// Puts the packets in playback order: each stream keeps its own decoding order and a video packet
// goes before the first audio packet that does not start earlier than it. The reader then stamps
// the video packet with the running audio time at its place.
std::vector<const Packet*> Interleave(const std::vector<Packet>& audio, AVRational atb,
                                      const std::vector<Packet>& video, AVRational vtb) {
    // A merge of two lists. With audio at 0, 23 and 46 ms and video at 0 and 40 ms the order is
    // video 0, audio 0, audio 23, video 40, audio 46. The result points into the two vectors, so
    // they must not be changed or destroyed while it is in use.
    std::vector<const Packet*> order;
    order.reserve(audio.size() + video.size());
    size_t a = 0;
    size_t v = 0;
    while (a < audio.size() || v < video.size()) {
        // The test for exhausted audio comes first, so audio[a] is not read past the end.
        // av_compare_ts compares across the two time bases directly, and on a tie the video goes
        // first.
        if (v < video.size() && (a == audio.size() || av_compare_ts(video[v].ts, vtb, audio[a].ts, atb) <= 0))
            order.push_back(&video[v++]);
        else
            order.push_back(&audio[a++]);
    }
    return order;
}

} // namespace

// The version is written into one byte as given. The summary may be null and is filled in only on
// success.
QString Pack(const QString& input, const QString& output, int formatVersion, PackSummary* summary) {
    AVFormatContext* raw = nullptr;
    int ret = avformat_open_input(&raw, QFile::encodeName(input).constData(), nullptr, nullptr);
    if (ret < 0)
        return QStringLiteral("cannot open %1: %2").arg(input, AvError(ret));
    // Ownership is taken after the open succeeds; on failure avformat_open_input frees the context
    // itself.
    std::unique_ptr<AVFormatContext, InputCloser> ic(raw);
    // Fills in the sample and pixel formats, which the MP4 demuxer alone leaves unknown.
    if ((ret = avformat_find_stream_info(ic.get(), nullptr)) < 0)
        return QStringLiteral("cannot read the streams of %1: %2").arg(input, AvError(ret));

    std::vector<int> audioStreams;
    std::vector<int> videoStreams;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        // Cover art shows up as a video stream marked as an attached picture. It is skipped, so a
        // song with a cover counts as audio only.
        const AVStream* st = ic->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            audioStreams.push_back(int(i));
        else if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                 !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            videoStreams.push_back(int(i));
    }
    if (audioStreams.empty())
        return QStringLiteral("%1 has no audio track; one AAC track is required").arg(input);
    if (audioStreams.size() > 1)
        return QStringLiteral("%1 has %2 audio tracks (%3); exactly one is supported")
            .arg(input)
            .arg(audioStreams.size())
            .arg(StreamList(audioStreams));
    if (videoStreams.size() > 1)
        return QStringLiteral("%1 has %2 video tracks (%3); at most one is supported")
            .arg(input)
            .arg(videoStreams.size())
            .arg(StreamList(videoStreams));

    const AVStream* ast = ic->streams[audioStreams.front()];
    const AVStream* vst = videoStreams.empty() ? nullptr : ic->streams[videoStreams.front()];
    QString problem = vst ? CheckVideo(vst) : QString();
    if (problem.isEmpty())
        problem = CheckAudio(ast);
    if (!problem.isEmpty())
        return problem;

    // Payloads go to a spill file while the packets are counted; the table in front of them can
    // only be written once every size is known.
    const QString dir = QFileInfo(output).absolutePath();
    // Lies in the output's folder, which must therefore be writable and have room for the payloads
    // twice for a while. The file removes itself on every return path.
    QTemporaryFile spill(dir + QStringLiteral("/.vesk-pack-XXXXXX"));
    if (!spill.open())
        return QStringLiteral("cannot create a temporary file in %1: %2").arg(dir, spill.errorString());

    std::vector<Packet> audio;
    std::vector<Packet> video;
    std::unique_ptr<AVPacket, PacketFreer> pkt(av_packet_alloc());
    if (!pkt)
        return QStringLiteral("out of memory");
    qint64 spilled = 0;
    // A packet with neither a decoding nor a presentation time reuses the last time of its own
    // stream, or 0 at the start, and so stays beside its predecessor.
    qint64 lastAudio = 0;
    qint64 lastVideo = 0;
    int64_t audioTicks = 0;
    bool audioTicksKnown = true;
    while ((ret = av_read_frame(ic.get(), pkt.get())) >= 0) {
        const bool isAudio = pkt->stream_index == ast->index;
        const bool isVideo = vst && pkt->stream_index == vst->index;
        if (isAudio || isVideo) {
            qint64& last = isAudio ? lastAudio : lastVideo;
            if (pkt->dts != AV_NOPTS_VALUE)
                last = pkt->dts;
            else if (pkt->pts != AV_NOPTS_VALUE)
                last = pkt->pts;
            Packet p;
            p.spill = spilled;
            // The extra byte is the prefix that precedes each payload in the container.
            p.stored = quint32(pkt->size) + 1;
            p.ts = last;
            // Audio is decided first, because AAC packets usually carry the key flag as well and
            // would otherwise be stored as video keyframes.
            p.kind = isAudio ? KindAudio : (pkt->flags & AV_PKT_FLAG_KEY) ? KindKey : KindDelta;
            p.prefix = quint8(pkt->flags & kPrefixFlags);
            if (spill.write(reinterpret_cast<const char*>(pkt->data), pkt->size) != pkt->size) {
                av_packet_unref(pkt.get());
                return QStringLiteral("cannot write the temporary file: %1").arg(spill.errorString());
            }
            spilled += pkt->size;
            if (isAudio) {
                // Summed in ticks of the audio time base. A single packet without a positive
                // duration makes the sum unusable, and the length is then worked out from the
                // packet count.
                audioTicks += pkt->duration;
                audioTicksKnown = audioTicksKnown && pkt->duration > 0;
            }
            (isAudio ? audio : video).push_back(p);
        }
        // av_read_frame hands over a new reference each time, so it is dropped here for packets of
        // ignored streams too.
        av_packet_unref(pkt.get());
    }
    // The loop ends on any negative result; only end of file means that the input was read
    // completely.
    if (ret != AVERROR_EOF)
        return QStringLiteral("cannot read %1: %2").arg(input, AvError(ret));
    // Also guarantees a nonzero divisor for the time per packet below.
    if (audio.empty())
        return QStringLiteral("audio track #%1 of %2 has no packets").arg(ast->index).arg(input);
    if (audio.size() + video.size() > size_t(INT_MAX))
        return QStringLiteral("%1 has too many packets for the container").arg(input);
    if (!spill.flush())
        return QStringLiteral("cannot write the temporary file: %1").arg(spill.errorString());

    // Whole seconds of audio, which paces every timestamp the reader hands out: rounded, and at
    // least one so the reader has something to divide by.
    if (!audioTicksKnown)
        audioTicks = int64_t(ast->codecpar->frame_size > 0 ? ast->codecpar->frame_size : 1024) *
                     int64_t(audio.size()) * ast->time_base.den /
                     (int64_t(ast->codecpar->sample_rate) * ast->time_base.num);
    // In the fallback, samples per frame times packets gives the length: 430 packets of 1024
    // samples are 440320 samples, and with a time base of 1/44100 as many ticks. At 44100 Hz that
    // is 9.98 seconds, which rounds to 10; a clip of 0.3 seconds becomes 1.
    const double audioSeconds = double(audioTicks) * av_q2d(ast->time_base);
    const auto seconds = quint32(std::max<long long>(1, std::llround(audioSeconds)));
    // Integer microseconds per audio packet: 10 seconds over 430 packets give 23255. A result of 0
    // would leave no time step between packets, so such input is refused.
    if (int64_t(seconds) * 1000000 / int64_t(audio.size()) == 0)
        return QStringLiteral("%1 has more audio packets than microseconds").arg(input);

    // Without video the list is empty and the 1/1 time base is never used. From here on audio and
    // video must stay unchanged, because order points into them.
    const std::vector<const Packet*> order =
        Interleave(audio, ast->time_base, video, vst ? vst->time_base : AVRational{1, 1});

    const AVCodecParameters* apar = ast->codecpar;
    const AVCodecParameters* vpar = vst ? vst->codecpar : nullptr;
    // The AAC decoder's own output format, for the rare input where probing did not decode.
    const int sampleFormat = apar->format >= 0 ? apar->format : AV_SAMPLE_FMT_FLTP;

    // Adds up the fields in the order they are written below: magic, version, video flag, seconds,
    // audio count, sample format, extradata length, extradata, channels and sample rate. With 2
    // bytes of extradata that makes 24. Any change to the written header must be repeated here.
    quint64 dataStart = 4 + 1 + 1 + 4 + 4 + 2 + 2 + quint64(apar->extradata_size) + 2 + 2;
    if (vpar)
        dataStart += 4 + 2 + 2 + quint64(vpar->extradata_size) + 2 + 2;
    quint64 dataBytes = 0;
    // A packet of 300 stored bytes adds 3 to the table and 300 to the data.
    for (const Packet* p : order) {
        dataStart += TableEntryBytes(WidthNibble(p->stored));
        dataBytes += p->stored;
    }
    if (dataStart + dataBytes > kDataLimit)
        return QStringLiteral("%1 would need %2 bytes; the container holds at most 4 GiB")
            .arg(input)
            .arg(dataStart + dataBytes);

    // Writes to a temporary file until commit, so an early return leaves an existing output as it
    // was.
    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot create %1: %2").arg(output, out.errorString());
    QDataStream ds(&out);
    ds.setByteOrder(QDataStream::BigEndian);
    // writeRawData adds no length of its own, which is why the extradata sizes are written as
    // separate fields.
    ds.writeRawData("mp4s", 4);
    ds << quint8(formatVersion) << quint8(vpar ? 1 : 0) << seconds;
    ds << quint32(audio.size()) << quint16(sampleFormat) << quint16(apar->extradata_size);
    ds.writeRawData(reinterpret_cast<const char*>(apar->extradata), apar->extradata_size);
    ds << quint16(apar->ch_layout.nb_channels) << quint16(apar->sample_rate);
    if (vpar) {
        ds << quint32(video.size()) << quint16(vpar->format) << quint16(vpar->extradata_size);
        ds.writeRawData(reinterpret_cast<const char*>(vpar->extradata), vpar->extradata_size);
        ds << quint16(vpar->width) << quint16(vpar->height);
    }
    quint32 keyframes = 0;
    // The table holds no offsets, so a payload's position follows from the sizes before it. This
    // loop and the payload loop must therefore walk the same order.
    for (const Packet* p : order) {
        const quint8 nibble = WidthNibble(p->stored);
        // A keyframe of 70000 stored bytes has nibble 3 and kind 2, so its lead byte is 0x32,
        // followed by the size as 01 11 70.
        ds << quint8(nibble << 4 | p->kind);
        switch (nibble) {
        case 1:
            ds << quint8(p->stored);
            break;
        case 2:
            ds << quint16(p->stored);
            break;
        case 3:
            // There is no 24-bit type to stream, so the top byte goes first and the lower 16 bits
            // follow, which keeps the field big-endian.
            ds << quint8(p->stored >> 16) << quint16(p->stored & 0xFFFF);
            break;
        default:
            ds << p->stored;
            break;
        }
        keyframes += p->kind == KindKey;
    }
    std::vector<char> buf;
    for (const Packet* p : order) {
        buf.resize(p->stored);
        buf[0] = char(p->prefix);
        const qint64 payload = p->stored - 1;
        // Reading jumps around in the spill file, because it holds the packets in demuxing order
        // and not in the order of the table.
        if (!spill.seek(p->spill) || spill.read(buf.data() + 1, payload) != payload)
            return QStringLiteral("cannot read back the temporary file: %1").arg(spill.errorString());
        ds.writeRawData(buf.data(), int(p->stored));
    }
    // QDataStream keeps its first error, so one check here covers all the writes above. It comes
    // before commit, so a failed write never replaces the output.
    if (ds.status() != QDataStream::Ok || !out.commit())
        return QStringLiteral("cannot write %1: %2").arg(output, out.errorString());

    if (summary) {
        summary->audioPackets = quint32(audio.size());
        summary->videoPackets = quint32(video.size());
        summary->keyframes = keyframes;
        summary->seconds = seconds;
        // Header, table and payloads together, which is the size of the finished file.
        summary->bytes = qint64(dataStart + dataBytes);
    }
    return {};
}
