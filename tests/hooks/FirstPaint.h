#pragma once

// Lets the start-up benchmark see when the program first shows itself: with TARNEL_TEST_SHOWN_AT
// set, once the first top-level window that is no dialog has been painted, "shown-at N" is printed
// and flushed, N being the system's monotonic clock in nanoseconds, the clock the launcher reads
// before it starts the process. Unset, it does nothing. Call it once the application object exists.
namespace FirstPaint {

void Watch();

} // namespace FirstPaint
