#pragma once

#include <QtGlobal>

// The test process's own resident memory, as the kernel counts it in /proc/self/status.
namespace memory {

// False in a sanitizer's build: AddressSanitizer keeps freed memory aside and ThreadSanitizer
// shadows every byte, so the process's size there says little of what the code under test keeps.
bool Telling();
// Starts the peak over from what is resident now; false where the kernel does not allow it.
bool ResetPeak();
// The peak resident memory since the start or the last ResetPeak, in KiB (VmHWM); -1 when unread.
qint64 PeakKb();

} // namespace memory
