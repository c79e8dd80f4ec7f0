#include "base/Engine.h"

#include "base/EngineLibrary.h"

void Engine::Free(AVFrame* frame) {
    if (!frame)
        return;
    // A frame only exists once an engine has been made, so its entry points are there.
    AVFrame* f = frame;
    EngineLibrary::Entry()->freeFrame(&f);
}
