#pragma once

#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

#include "playback/VeskReader.h"

// The container of one medium, read through the decoder's I/O context. Course media come from a
// network nobody vouches for and are always our container: only its reader sees them, and anything
// its probe does not claim is refused, never handed to FFmpeg's other demuxers.
class Demuxer {
public:
    // What Open returns for input that is not our container.
    static constexpr int Foreign = FFERRTAG('V', 'F', 'O', 'R');

    Demuxer() = default;
    ~Demuxer() { Close(); }
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;

    // Allocates FFmpeg's container context: false when out of memory.
    bool Alloc();
    // Probes and reads the header through `pb` (not owned): 0, Foreign, or a negative FFmpeg error.
    int Open(AVIOContext* pb);
    // Completes the streams' parameters: 0 or a negative FFmpeg error.
    int FindStreamInfo();

    int Read(AVPacket* pkt);
    int Seek(int stream, int64_t timestamp, int flags);
    void Close();

    AVFormatContext* Context() const;
    // The course container reader, once a header was read.
    const VeskReader* Vesk() const { return vesk.get(); }

private:
    bool Claimed(AVIOContext* pb);

    std::unique_ptr<VeskReader> vesk;
};
