#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

// Reader of the course media container: an AAC stream, an optional H.264 stream, a packet table
// up front and the packets behind it in playback order. It has the shape of an FFmpeg demuxer
// (probe, read header, read packet, read seek, read close) but lives outside FFmpeg's demuxer
// list, because the FFmpeg in use takes no additional demuxers. All input goes through the
// caller's AVIOContext, so the decoder's waiting I/O callbacks work unchanged.
//
// Not thread-safe; one reader serves one open medium on the decoder thread.
class VeskReader {
public:
    static constexpr const char* Name = "vesk";
    static constexpr const char* LongName = "VeskPlayer";
    static constexpr const char* Extensions = "vesk";
    static constexpr int Flags = AVFMT_SEEK_TO_PTS | AVFMT_NO_BYTE_SEEK;

    // Seek request flags. Backward shares its value with AVSEEK_FLAG_BACKWARD; forward has no
    // FFmpeg counterpart. Every other value asks for the nearest keyframe.
    static constexpr int SeekNearest = 0;
    static constexpr int SeekBackward = 1;
    static constexpr int SeekForward = 16;

    // Returned by ReadPacket when the input delivered only part of a packet (the file is still
    // arriving); the next call retries the same packet.
    static constexpr int TryAgain = AVERROR(EAGAIN);

    // Lead-byte kinds (low two bits).
    enum Kind : uint8_t { Audio = 0, VideoDelta = 1, VideoKey = 2, VideoOther = 3 };

    // One packet of the table. `distance` is the packet's ordinal for audio entries and, for video
    // entries, the number of video packets between it and the next keyframe.
    struct Entry {
        int64_t pos;       // file position of the stored packet (its prefix byte)
        int64_t timestamp; // microseconds: the running audio time at the packet's place
        uint32_t size;     // stored size, prefix byte included
        int32_t distance;
        uint8_t kind; // the lead byte's low two bits, which are also the index entry's flags
    };

    static const AVClass* Class();

    // AVPROBE_SCORE_MAX when the data starts with "mp4s", else 0.
    static int Probe(const AVProbeData* p);

    VeskReader();
    ~VeskReader();
    VeskReader(const VeskReader&) = delete;
    VeskReader& operator=(const VeskReader&) = delete;

    // Reads the header and the whole packet table. `pb` is not owned and must outlive the reader's
    // use of it. Returns 0; AVERROR_EXIT when the input ends before the table is complete (or the
    // input's own error); AVERROR_INVALIDDATA for a malformed file; AVERROR(ENOMEM). On failure
    // nothing stays allocated and Context() is null.
    int ReadHeader(AVIOContext* pb);

    // 0 with the next packet in file order; AVERROR_EOF after the last one; on a failed seek the
    // seek's error (or -1), on a short read the read's error (or TryAgain). A failed call does not
    // advance, so the same packet is tried again.
    int ReadPacket(AVPacket* pkt);

    // Moves the next packet to the one the keyframe rule picks for `timestamp` (microseconds).
    // `streamIndex` is ignored. Searches the in-memory table only; always returns 0.
    int ReadSeek(int streamIndex, int64_t timestamp, int flags);

    // Frees the table, the streams and the context. The reader can then read another header.
    void ReadClose();

    // Streams (0 audio, 1 video when present), duration and start time; null when not open.
    AVFormatContext* Context() const { return ctx_; }

    // Introspection for the decoder's available-time walk, tests and tools.
    uint32_t EntryCount() const { return static_cast<uint32_t>(entries_.size()); }
    const Entry& EntryAt(uint32_t ordinal) const { return entries_[ordinal]; }
    uint32_t AudioEntryCount() const { return static_cast<uint32_t>(audio_.size()); }
    const Entry& AudioEntry(uint32_t n) const { return entries_[audio_[n]]; }
    uint32_t VideoEntryCount() const { return EntryCount() - AudioEntryCount(); }
    int CurrentOrdinal() const { return current_; }
    int64_t AudioPacketDuration() const { return audioPacketDuration_; }
    int64_t SeekSpan() const { return seekSpan_; }
    uint32_t DurationSeconds() const { return seconds_; }
    int Version() const { return version_; }
    bool HasVideo() const { return hasVideo_ != 0; }

private:
    int Open(AVIOContext* pb);
    int ReadAudio(AVIOContext* pb);
    int ReadVideo(AVIOContext* pb);
    int ReadExtradata(AVIOContext* pb, AVCodecParameters* par, unsigned size);
    int ReadTable(AVIOContext* pb);
    int Invalid(const char* why) const;

    struct LogContext {
        const AVClass* cls;
    } log_;
    AVFormatContext* ctx_ = nullptr;
    std::vector<Entry> entries_;  // every packet in file order; the ordinal is the index
    std::vector<uint32_t> audio_; // ordinal of the n-th audio packet
    uint32_t seconds_ = 0;
    uint32_t audioCount_ = 0;
    uint32_t videoCount_ = 0;
    int version_ = 0;
    int hasVideo_ = 0;
    int current_ = 0;
    int64_t audioPacketDuration_ = 0;
    int64_t seekSpan_ = 0;
};
