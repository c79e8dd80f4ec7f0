#pragma once

// Decoded frames of known content for the renderer tests, built with libavutil the way the
// decoder's frames are (reference-counted buffers, padded line sizes).

#include <QColor>

#include <array>
#include <cstdint>
#include <functional>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace frames {

inline AVFrame* Allocate(int width, int height, AVPixelFormat format) {
    AVFrame* frame = av_frame_alloc();
    frame->width = width;
    frame->height = height;
    frame->format = format;
    if (av_frame_get_buffer(frame, 0) < 0)
        av_frame_free(&frame);
    return frame;
}

// A 32-bit RGB frame ("rgb32": one native-endian 0xAARRGGBB word per pixel).
inline AVFrame* Rgb(int width, int height, const std::function<QRgb(int, int)>& colour) {
    AVFrame* frame = Allocate(width, height, AV_PIX_FMT_RGB32);
    if (!frame)
        return nullptr;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(frame->data[0] + y * frame->linesize[0]);
        for (int x = 0; x < width; ++x)
            row[x] = colour(x, y);
    }
    return frame;
}

// A planar 8-bit YUV 4:2:0 frame; the chroma of each 2x2 block comes from its top-left pixel.
inline AVFrame* Yuv(int width, int height, const std::function<std::array<uint8_t, 3>(int, int)>& yuv) {
    AVFrame* frame = Allocate(width, height, AV_PIX_FMT_YUV420P);
    if (!frame)
        return nullptr;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto c = yuv(x, y);
            frame->data[0][y * frame->linesize[0] + x] = c[0];
            if (x % 2 == 0 && y % 2 == 0) {
                frame->data[1][(y / 2) * frame->linesize[1] + x / 2] = c[1];
                frame->data[2][(y / 2) * frame->linesize[2] + x / 2] = c[2];
            }
        }
    return frame;
}

// A second reference to the frame's first buffer: its count falls back to 1 once the frame is
// freed, which shows who freed it.
inline AVBufferRef* Watch(const AVFrame* frame) {
    return av_buffer_ref(frame->buf[0]);
}

// The same held for a scope: how many references the buffer has, this one included.
struct BufferRef {
    AVBufferRef* ref;
    explicit BufferRef(const AVFrame* frame) : ref(Watch(frame)) {}
    ~BufferRef() { av_buffer_unref(&ref); }
    BufferRef(const BufferRef&) = delete;
    BufferRef& operator=(const BufferRef&) = delete;
    int Count() const { return av_buffer_get_ref_count(ref); }
};

} // namespace frames
