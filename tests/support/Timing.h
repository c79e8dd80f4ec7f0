#pragma once

#include <functional>

// Time limits of the tests that drive real threads, sockets and sound. The sanitizer runs set
// TARNEL_TIME_SCALE because everything there is several times slower; each limit stretches by it,
// what the tests check stays the same.
namespace timing {

// `ms` stretched by TARNEL_TIME_SCALE (read once; unset or below 1 counts as 1).
int Scaled(int ms);
// Runs events until `done` holds or Scaled(`ms`) have passed; whether it holds.
bool Until(const std::function<bool()>& done, int ms);

} // namespace timing
