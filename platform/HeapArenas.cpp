#include "platform/HeapArenas.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace HeapArenas {

// The C library gives each thread that allocates a heap of its own, up to eight per core, and
// pages freed into one are seldom given back to the system. The decoder's, the player's and the
// downloaders' threads each free pictures and buffers into theirs: over a long session of seeks
// and course switches the resident memory grew by some 8 MB per 10 minutes while the memory the
// program held stayed flat. With two heaps it stays flat too.
void Limit() {
#if defined(__GLIBC__)
    if (std::getenv("MALLOC_ARENA_MAX"))
        return;
    mallopt(M_ARENA_MAX, Most);
#endif
}

} // namespace HeapArenas
