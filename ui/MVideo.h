#pragma once

#include <QPoint>
#include <QSize>

struct AVFrame;

// The interface of the two video renderers. A renderer owns the frame it shows and frees it when
// the next one arrives, when it is told to show nothing and when it is destroyed.
class MVideo {
public:
    MVideo() = default;
    MVideo(const MVideo&) = delete;
    MVideo& operator=(const MVideo&) = delete;
    virtual ~MVideo();

    // Places the renderer at `position` with `size` inside the player view.
    virtual void Size(const QPoint& position, const QSize& size) = 0;
    // The video's size; a width of 0 hides the renderer. Drops the frame held.
    virtual void Show(int width, int height) = 0;
    // Takes ownership of `frame` (null clears the picture) and shows it.
    virtual void Paint(AVFrame* frame) = 0;

    const AVFrame* Frame() const { return frame; }
    int Width() const { return videoWidth; }
    int Height() const { return videoHeight; }

protected:
    // Frees the frame held and holds `next` instead.
    void Hold(AVFrame* next);

    AVFrame* frame = nullptr;
    int videoWidth = 0; // the video size announced by Show
    int videoHeight = 0;
};
