/*
 * Keeps one AVFrame at a time; av_frame_free accepts a null frame, so an empty holder needs no
 * check.
 */
#include "ui/MVideo.h"

extern "C" {
#include <libavutil/frame.h>
}

MVideo::~MVideo() {
    av_frame_free(&frame);
}

void MVideo::Hold(AVFrame* next) {
    av_frame_free(&frame);
    frame = next;
}
