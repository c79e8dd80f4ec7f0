#pragma once

#include <functional>

// Starting the program anew (after a language change or a database reset): whatever must be let go
// first, so that the new instance finds it free, is let go; then a new process of this executable
// starts without arguments and this one quits. GUI thread only.
namespace restart {

// `release` runs right before the new process starts; one at a time, the last one set.
void BeforeRestart(std::function<void()> release);
void Now();

} // namespace restart
