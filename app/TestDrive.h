#pragma once

class Win;

// Lets the crash campaign keep the real program busy without a person: with TARNEL_TEST_DRIVE set,
// the first course of the library opens (and so refreshes), every other medium of it is queued for
// download, and its first video plays from where it was left, back from the start once near the
// end. While it plays, each new position is printed as "position N" and flushed, so that whoever
// kills the process knows where playback was. Unset, it does nothing.
namespace TestDrive {

void Start(Win* win);

} // namespace TestDrive
