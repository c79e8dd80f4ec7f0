#pragma once

// How many heaps the C library keeps for the program's threads.
namespace HeapArenas {

// The heaps the program's threads share, so that memory freed by one thread is there for the
// others. Call it first thing, before any thread starts: a heap made before stays.
constexpr int Most = 2;

// Limits the threads to Most heaps, unless MALLOC_ARENA_MAX in the environment names its own
// number. Does nothing where the C library has no such setting.
void Limit();

} // namespace HeapArenas
