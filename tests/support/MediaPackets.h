#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
}

// Packets of a medium as plain values, for comparing what two readers deliver and for feeding
// decoders. Codec parameters are owned copies.
struct MediaPacket {
    int stream = 0; // 0 audio, 1 video
    QByteArray data;
    int flags = 0;
    int64_t pts = 0;
    int64_t dts = 0;
    int64_t pos = 0;
};

struct MediaPackets {
    MediaPackets() = default;
    ~MediaPackets();
    MediaPackets(const MediaPackets&) = delete;
    MediaPackets& operator=(const MediaPackets&) = delete;
    MediaPackets(MediaPackets&& o) noexcept;

    QString error;                    // empty when read to the end
    std::vector<MediaPacket> packets; // in the order the reader delivered them
    AVCodecParameters* audio = nullptr;
    AVCodecParameters* video = nullptr; // null without video
    AVRational audioTimeBase{0, 1};
    AVRational videoTimeBase{0, 1};

    std::vector<const MediaPacket*> Stream(int stream) const;
};

// The first audio and video stream of an ordinary media file, through libavformat. Side data is
// not kept.
MediaPackets ReadSource(const QString& path);

// A container through the container reader, from a file opened with avio_open.
MediaPackets ReadVesk(const QString& path);

// Decodes the packets of one stream (side data dropped, flags kept) and returns one hash per
// frame of the picture or sample data, in output order, drained at the end. `pts` receives the
// frames' timestamps when given.
std::vector<QByteArray> DecodeHashes(const AVCodecParameters* par,
                                     const std::vector<const MediaPacket*>& packets, QString* error,
                                     std::vector<int64_t>* pts = nullptr);

// Hash of a decoded frame's visible picture or sample data.
QByteArray FrameHash(const AVFrame* frame, bool video);
