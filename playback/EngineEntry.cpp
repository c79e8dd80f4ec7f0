#include "base/EngineLibrary.h"
#include "playback/Decoder.h"

// How the rest of the program reaches the engine without linking it: the entry points announce
// themselves as this code is loaded, whether linked into a program or loaded as the engine's
// library. The library's one exported name is this object's initialiser running.

namespace {

Engine* CreateDecoder() {
    return new Decoder;
}

void FreeFrame(AVFrame** frame) {
    av_frame_free(frame);
}

const EngineEntry entry{&CreateDecoder, &FreeFrame};

const bool registered = [] {
    EngineLibrary::Register(&entry);
    return true;
}();

} // namespace
