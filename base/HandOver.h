#pragma once

// Frames and texts cross from the engine's threads to the GUI thread inside queued signals. Qt's event queue
// orders the two sides with a lock the thread sanitizer cannot see, so in a sanitizer build the
// sender releases the frame and the receiver acquires it before touching it. Elsewhere both are
// nothing.

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace handover {

inline void Release(void* object) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(object);
#else
    (void)object;
#endif
}

inline void Acquire(void* object) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(object);
#else
    (void)object;
#endif
}

// For signals whose arguments share heap data (texts) rather than hand over one object.
inline char anchor = 0;
inline void Release() {
    Release(&anchor);
}
inline void Acquire() {
    Acquire(&anchor);
}

} // namespace handover
