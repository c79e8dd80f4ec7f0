#include "playback/VeskReader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

constexpr int64_t kMicroseconds = 1000000;
const AVRational kTimeBase = {1, 1000000};

// Every entry costs at least two table bytes (lead byte and a one-byte size) and one stored byte
// (the prefix). Used to refuse counts that an input of known size could not hold.
constexpr uint64_t kMinBytesPerEntry = 3;

// Without a known input size the table grows as entries actually arrive, starting from this, so
// a lying count cannot make us allocate more than the input really delivers.
constexpr size_t kUnknownSizeReserve = 4096;

// A stored packet becomes an AVPacket whose size is an int and which carries input padding.
constexpr uint32_t kMaxStoredSize = INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE;

// The packet table costs about ten times its bytes in memory, so its counts are held to what the
// declared duration can carry: an AAC frame holds at least 960 samples of the declared rate, and no
// course video runs faster than this many frames a second. A second more covers the rounding of the
// duration to whole seconds.
constexpr uint64_t kMinAacFrameSamples = 960;
constexpr uint64_t kMaxFrameRate = 300;

uint64_t MostAudioPackets(uint32_t seconds, int rate) {
    return (uint64_t(seconds) + 1) *
           ((uint64_t(std::max(rate, 0)) + kMinAacFrameSamples - 1) / kMinAacFrameSamples);
}

uint64_t MostVideoPackets(uint32_t seconds) {
    return (uint64_t(seconds) + 1) * kMaxFrameRate;
}

// Packet positions are kept as a 32-bit running offset in the format.
constexpr uint64_t kDataLimit = uint64_t(1) << 32;

// Seeks never land inside the last this-many packets when a keyframe lies before them.
constexpr int64_t kTailPackets = 100;

// The input ended (or failed) while the header or the table was read.
int InputEnded(AVIOContext* pb) {
    return pb->error < 0 && pb->error != AVERROR_EOF ? pb->error : AVERROR_EXIT;
}

// Bytes the input still holds after the current position, or -1 when its size is unknown.
int64_t Remaining(AVIOContext* pb) {
    const int64_t size = avio_size(pb);
    if (size <= 0)
        return -1;
    return std::max<int64_t>(0, size - avio_tell(pb));
}

AVRational Rate(uint32_t count, uint32_t seconds) {
    AVRational r;
    av_reduce(&r.num, &r.den, count, seconds, INT_MAX);
    return r;
}

AVStream* NewStream(AVFormatContext* ctx, uint32_t seconds) {
    AVStream* st = avformat_new_stream(ctx, nullptr);
    if (!st)
        return nullptr;
    st->time_base = kTimeBase;
    st->start_time = 0;
    st->duration = int64_t(seconds) * kMicroseconds;
    return st;
}

} // namespace

const AVClass* VeskReader::Class() {
    static const AVClass cls = [] {
        AVClass c{};
        c.class_name = Name;
        c.item_name = av_default_item_name;
        c.version = LIBAVUTIL_VERSION_INT;
        c.category = AV_CLASS_CATEGORY_DEMUXER;
        return c;
    }();
    return &cls;
}

int VeskReader::Probe(const AVProbeData* p) {
    if (!p || !p->buf || p->buf_size < 4)
        return 0;
    return std::memcmp(p->buf, "mp4s", 4) == 0 ? AVPROBE_SCORE_MAX : 0;
}

VeskReader::VeskReader() : log_{Class()} {}

VeskReader::~VeskReader() {
    ReadClose();
}

int VeskReader::Invalid(const char* why) const {
    av_log(const_cast<LogContext*>(&log_), AV_LOG_ERROR, "%s\n", why);
    return AVERROR_INVALIDDATA;
}

int VeskReader::ReadHeader(AVIOContext* pb) {
    ReadClose();
    if (!pb)
        return AVERROR(EINVAL);
    int ret;
    try {
        ret = Open(pb);
    } catch (const std::bad_alloc&) {
        ret = AVERROR(ENOMEM);
    }
    if (ret < 0)
        ReadClose();
    return ret;
}

int VeskReader::Open(AVIOContext* pb) {
    const int64_t at = avio_seek(pb, 0, SEEK_SET);
    if (at < 0)
        return static_cast<int>(at);

    uint8_t magic[4];
    if (avio_read(pb, magic, sizeof magic) != int(sizeof magic))
        return InputEnded(pb);
    // The decoder hands every file to this reader, so a foreign one must not get further.
    if (std::memcmp(magic, "mp4s", 4) != 0)
        return Invalid("not a vesk file");
    version_ = avio_r8(pb);
    hasVideo_ = avio_r8(pb);
    seconds_ = avio_rb32(pb);
    if (avio_feof(pb))
        return InputEnded(pb);
    // The audio packet duration and the seek span divide by it.
    if (seconds_ == 0)
        return Invalid("duration of 0 seconds");

    ctx_ = avformat_alloc_context();
    if (!ctx_)
        return AVERROR(ENOMEM);
    ctx_->pb = pb;
    ctx_->flags |= AVFMT_FLAG_CUSTOM_IO;
    ctx_->start_time = 0;
    ctx_->duration = int64_t(seconds_) * kMicroseconds;

    int ret = ReadAudio(pb);
    if (ret < 0)
        return ret;
    if (hasVideo_ && (ret = ReadVideo(pb)) < 0)
        return ret;

    const uint64_t total = uint64_t(audioCount_) + videoCount_;
    // Ordinals are ints (and so is the packet's position field that carries them).
    if (total > uint64_t(INT_MAX))
        return Invalid("packet table larger than the format allows");
    const int64_t remaining = Remaining(pb);
    if (remaining >= 0 && total * kMinBytesPerEntry > uint64_t(remaining))
        return Invalid("packet counts larger than the input could hold");
    if (audioCount_ > MostAudioPackets(seconds_, ctx_->streams[0]->codecpar->sample_rate))
        return Invalid("more audio packets than the duration holds");
    if (videoCount_ > MostVideoPackets(seconds_))
        return Invalid("more video packets than the duration holds");

    audioPacketDuration_ = ctx_->duration / audioCount_;
    // With more packets than microseconds every packet would sit at time 0 and seeking would
    // divide by zero.
    if (audioPacketDuration_ == 0)
        return Invalid("audio packet duration below one microsecond");
    seekSpan_ = int64_t(audioCount_ / seconds_) * 5;

    return ReadTable(pb);
}

int VeskReader::ReadExtradata(AVIOContext* pb, AVCodecParameters* par, unsigned size) {
    if (size == 0)
        return 0;
    const int64_t remaining = Remaining(pb);
    if (remaining >= 0 && size > remaining)
        return Invalid("extradata larger than the input could hold");
    par->extradata = static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata)
        return AVERROR(ENOMEM);
    par->extradata_size = static_cast<int>(size);
    if (avio_read(pb, par->extradata, static_cast<int>(size)) != static_cast<int>(size))
        return InputEnded(pb);
    return 0;
}

int VeskReader::ReadAudio(AVIOContext* pb) {
    AVStream* st = NewStream(ctx_, seconds_);
    if (!st)
        return AVERROR(ENOMEM);
    AVCodecParameters* par = st->codecpar;
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_id = AV_CODEC_ID_AAC;
    par->codec_tag = MKTAG('m', 'p', '4', 'a');

    audioCount_ = avio_rb32(pb);
    const int format = avio_rb16(pb);
    const unsigned extradata = avio_rb16(pb);
    if (avio_feof(pb))
        return InputEnded(pb);
    int ret = ReadExtradata(pb, par, extradata);
    if (ret < 0)
        return ret;
    const int channels = avio_rb16(pb);
    const int rate = avio_rb16(pb);
    if (avio_feof(pb))
        return InputEnded(pb);

    if (audioCount_ == 0)
        return Invalid("no audio packets");
    // The number goes straight into the codec parameters; one FFmpeg does not know would only
    // fail later, deep in the audio set-up.
    if (!av_get_sample_fmt_name(static_cast<AVSampleFormat>(format)))
        return Invalid("unknown audio sample format");
    par->format = format;
    av_channel_layout_default(&par->ch_layout, channels);
    par->sample_rate = rate;
    st->avg_frame_rate = st->r_frame_rate = Rate(audioCount_, seconds_);
    return 0;
}

int VeskReader::ReadVideo(AVIOContext* pb) {
    AVStream* st = NewStream(ctx_, seconds_);
    if (!st)
        return AVERROR(ENOMEM);
    AVCodecParameters* par = st->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_H264;
    par->codec_tag = MKTAG('a', 'v', 'c', '1');

    videoCount_ = avio_rb32(pb);
    const int format = avio_rb16(pb);
    const unsigned extradata = avio_rb16(pb);
    if (avio_feof(pb))
        return InputEnded(pb);
    int ret = ReadExtradata(pb, par, extradata);
    if (ret < 0)
        return ret;
    par->width = avio_rb16(pb);
    par->height = avio_rb16(pb);
    if (avio_feof(pb))
        return InputEnded(pb);

    if (!av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format)))
        return Invalid("unknown video pixel format");
    par->format = format;
    st->avg_frame_rate = st->r_frame_rate = Rate(videoCount_, seconds_);
    return 0;
}

int VeskReader::ReadTable(AVIOContext* pb) {
    const size_t total = size_t(audioCount_) + videoCount_;
    const bool sized = Remaining(pb) >= 0;
    // With a known size the counts were checked against it, so the whole table is taken at once.
    entries_.reserve(sized ? total : std::min(total, kUnknownSizeReserve));
    audio_.reserve(sized ? audioCount_ : std::min<size_t>(audioCount_, kUnknownSizeReserve));

    uint32_t storedVideo = 0;
    int64_t t = 0;
    for (size_t j = 0; j < total; ++j) {
        const unsigned lead = avio_r8(pb);
        uint32_t size;
        switch (lead >> 4) {
        case 1:
            size = avio_r8(pb);
            break;
        case 2:
            size = avio_rb16(pb);
            break;
        case 3:
            size = avio_rb24(pb);
            break;
        default:
            size = avio_rb32(pb);
            break;
        }
        if (avio_feof(pb))
            return InputEnded(pb);

        const auto kind = static_cast<uint8_t>(lead & 3);
        const bool audio = (lead & 0x0F) == 0;
        // An entry beyond its stream's declared count would leave an ordinal without a packet.
        if (audio ? audio_.size() == audioCount_ : storedVideo == videoCount_)
            return Invalid("packet table holds more entries than declared");
        // The kind decides the stream a packet goes to; a video entry of kind 0 would be handed to
        // the audio decoder.
        if (!audio && kind == Audio)
            return Invalid("video entry of kind 0");
        if (size == 0)
            return Invalid("stored packet without its prefix byte");
        if (size > kMaxStoredSize)
            return Invalid("stored packet too large");

        entries_.push_back(Entry{0, t, size, static_cast<int32_t>(j), kind});
        if (audio) {
            audio_.push_back(static_cast<uint32_t>(j));
            t += audioPacketDuration_;
        } else {
            ++storedVideo;
        }
    }

    // The packets follow the table back to back in table order.
    uint64_t offset = static_cast<uint64_t>(avio_tell(pb));
    for (Entry& e : entries_) {
        e.pos = static_cast<int64_t>(offset);
        offset += e.size;
        if (offset > kDataLimit)
            return Invalid("packet data beyond 4 GiB");
    }
    const int64_t size = avio_size(pb);
    if (size > 0 && offset > uint64_t(size))
        return Invalid("packet data beyond the end of the input");

    // Each video entry learns how many video packets lie between it and the next keyframe.
    int32_t untilKey = 0;
    for (auto e = entries_.rbegin(); e != entries_.rend(); ++e) {
        if (e->kind == Audio)
            continue;
        e->distance = untilKey;
        untilKey = e->kind == VideoKey ? 0 : untilKey + 1;
    }
    current_ = 0;
    return 0;
}

int VeskReader::ReadPacket(AVPacket* pkt) {
    if (!ctx_ || current_ >= static_cast<int>(entries_.size()))
        return AVERROR_EOF;
    const Entry& e = entries_[current_];
    AVIOContext* pb = ctx_->pb;
    // After an end of file the input may have grown; only a seek makes AVIOContext read again.
    if (avio_tell(pb) != e.pos || avio_feof(pb)) {
        const int64_t at = avio_seek(pb, e.pos, SEEK_SET);
        if (at != e.pos)
            return at < 0 ? static_cast<int>(at) : -1;
    }
    av_packet_unref(pkt);
    const int size = static_cast<int>(e.size);
    const int got = av_get_packet(pb, pkt, size);
    if (got < size) {
        av_packet_unref(pkt);
        return got < 0 ? got : TryAgain;
    }
    ++current_;
    pkt->stream_index = e.kind == Audio ? 0 : 1;
    pkt->flags = pkt->data[0] | (e.kind != VideoDelta ? AV_PKT_FLAG_KEY : 0);
    pkt->pts = pkt->dts = e.timestamp;
    pkt->pos = e.distance;
    pkt->time_base = kTimeBase;
    pkt->data += 1;
    pkt->size -= 1;
    return 0;
}

int VeskReader::ReadSeek(int /*streamIndex*/, int64_t timestamp, int flags) {
    if (!ctx_ || entries_.empty())
        return 0;
    const int64_t total = static_cast<int64_t>(entries_.size());
    uint64_t n = uint64_t(std::max<int64_t>(timestamp, 0)) / uint64_t(audioPacketDuration_);

    if (!hasVideo_) {
        current_ = static_cast<int>(std::min<uint64_t>(n, uint64_t(total)));
        return 0;
    }

    // Past the last audio packet (a seek to the very end, or beyond it): the last one.
    n = std::min<uint64_t>(n, audio_.size() - 1);
    const int64_t o = audio_[n];
    int64_t c = o;
    while (c >= 0 && entries_[c].kind != VideoKey)
        --c;
    int64_t k = o;
    while (k < total && entries_[k].kind != VideoKey)
        ++k;
    if (c < 0 && k == total) {
        // No keyframe anywhere: nothing to align with, so seek like an audio-only file.
        current_ = static_cast<int>(o);
        return 0;
    }

    const int64_t cur = current_;
    int64_t choice;
    if (flags == SeekForward)
        choice = uint64_t(cur + seekSpan_) < uint64_t(c) ? c : k;
    else if (flags == SeekBackward)
        choice = uint64_t(cur - seekSpan_) > uint64_t(k) ? k : c;
    else
        choice = o - c < k - o ? c : k;

    if (choice < 0)
        choice = k;
    else if (choice > total - kTailPackets && c >= 0)
        choice = c;
    current_ = static_cast<int>(choice);
    return 0;
}

void VeskReader::ReadClose() {
    std::vector<Entry>().swap(entries_);
    std::vector<uint32_t>().swap(audio_);
    if (ctx_) {
        ctx_->pb = nullptr;
        avformat_free_context(ctx_);
        ctx_ = nullptr;
    }
    seconds_ = audioCount_ = videoCount_ = 0;
    version_ = hasVideo_ = current_ = 0;
    audioPacketDuration_ = seekSpan_ = 0;
}
