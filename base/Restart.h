#pragma once

// Starting the program anew (after a language change or a database reset). The new process must
// find the library free, so asking only ends the event loop; the start-up, once its window, the
// database and the instance lock are let go, starts the new process. GUI thread only.
namespace restart {

// Asks for a new process after this one has closed, and ends the event loop.
void Now();
// Whether a new process was asked for.
bool Asked();
// Starts a new process of this executable without arguments; false when it could not be started.
bool Start();

} // namespace restart
