/*
 * Frees the held frame when another replaces it or the renderer dies.
 */
#include "ui/MVideo.h"

#include "base/Engine.h"

MVideo::~MVideo() {
    Engine::Free(frame);
}

void MVideo::Hold(AVFrame* next) {
    Engine::Free(frame);
    frame = next;
}
