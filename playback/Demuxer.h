#pragma once

#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

#include "playback/VeskReader.h"

// The container of one medium, read through the decoder's I/O context. Course files are taken by
// the course container reader when its probe claims them; anything else goes to FFmpeg's own
// demuxers, the way probing would pick among them.
class Demuxer {
public:
    Demuxer() = default;
    ~Demuxer() { Close(); }
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;

    // Allocates FFmpeg's container context: false when out of memory.
    bool Alloc();
    // Probes and reads the header through `pb` (not owned): 0 or a negative FFmpeg error.
    int Open(AVIOContext* pb);
    // Completes the streams' parameters: 0 or a negative FFmpeg error.
    int FindStreamInfo();

    int Read(AVPacket* pkt);
    int Seek(int stream, int64_t timestamp, int flags);
    // Forgets what was read ahead (after a seek).
    void Flush();
    void Close();

    AVFormatContext* Context() const;
    // The course container reader, or null for other files.
    const VeskReader* Vesk() const { return vesk.get(); }

private:
    bool Claimed(AVIOContext* pb);

    AVFormatContext* stock = nullptr; // FFmpeg's context; null once the course reader took over
    std::unique_ptr<VeskReader> vesk;
};
