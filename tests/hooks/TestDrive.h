#pragma once

class Win;

// Lets the crash campaign keep the real program busy without a person: with TARNEL_TEST_DRIVE set,
// the first course of the library opens (and so refreshes), every other medium of it is queued for
// download, and its first video plays from where it was left, back from the start once near the
// end. While it plays, each new position is printed as "position N" and flushed, so that whoever
// kills the process knows where playback was; a run that fails prints "failure CODE". Unset, it
// does nothing.
//
// TARNEL_TEST_DRIVE=soak keeps a long session going instead, for the memory soak: the first course
// of the library plays a video whose file is whole in the course folder, seeked at random every few
// seconds (TARNEL_TEST_SEED seeds the choices), with a segment folded or unfolded now and then;
// every 30 to 60 s the course list opens the other course and then the first one again, which
// plays anew. Nothing is queued for download. Each action prints a line: "open 1|2", "play N",
// "seek SECOND", "unfold I" or "fold I", "played SECONDS" (of playback not told before), "leave 1|2",
// "switch N" (back on the first course after a visit), "resume 1" (played on after it paused at
// the end).
namespace TestDrive {

void Start(Win* win);

} // namespace TestDrive
