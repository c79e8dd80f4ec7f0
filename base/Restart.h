#pragma once

#include <functional>

// Starting the program anew (after a language change or a database reset). A restart is the same
// program carried on, so it ends the run as a close does: the window's close sequence stores what
// it keeps (the rate, the volume, the place, the watch report) and ends the event loop. The new
// process must find the library free, so the start-up, once its window, the database and the
// instance lock are let go, starts it. GUI thread only.
namespace restart {

// How the run ends for a restart: the window's close sequence, which returns false when it
// refuses to close now (an exam runs, and the person has been told). Until a window gives its
// own, the event loop only ends.
using Closer = std::function<bool()>;
void SetCloser(Closer closer);

// Ends the run through the closer and, when it closes, runs `then` (what must happen after the
// close sequence has stored what it keeps, before the new process starts) and asks for the new
// process. False, asking nothing and leaving `then` undone, when the closer refused.
bool Now(const std::function<void()>& then = {});
// Whether a new process was asked for.
bool Asked();
// Starts a new process of this executable without arguments; false when it could not be started.
bool Start();

} // namespace restart
