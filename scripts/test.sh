#!/usr/bin/env bash
# Sets up, builds and runs every test headless; prints CTest's summary. Then runs the playback
# engine's tests again under ThreadSanitizer and AddressSanitizer builds (scripts/sanitizers.sh).
# Extra arguments go to ctest (for example: scripts/test.sh -R Configs) and skip the sanitizer
# builds, as does TARNEL_SANITIZERS=0.
#
# To finish sooner on a small machine the work overlaps. The sanitizer builds compile at the lowest
# priority from the start, one kind after the other, and each kind's run starts as soon as its build
# is done: the runs, like the ordinary tests, mostly wait on sound played in real time (every test
# has a sound server of its own), and the builds take the time the tests leave. The sanitizers'
# output is printed whole once everything has finished.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${TARNEL_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
sanitize=0
[ $# -eq 0 ] && [ "${TARNEL_SANITIZERS:-1}" != 0 ] && sanitize=1
logs="$dir/sanitizer-logs"
rm -rf "$logs" && mkdir -p "$logs"

# A sanitizer kind's build, at the lowest priority, and its run; their output into $logs/KIND.log.
sanitizer_build() {
  nice -n 19 "$root/scripts/sanitizers.sh" build "$1" >"$logs/$1.log" 2>&1
}
sanitizer_run() {
  "$root/scripts/sanitizers.sh" run "$1" >>"$logs/$1.log" 2>&1
}
# AddressSanitizer first: its run then overlaps the ThreadSanitizer build.
sanitizer_kinds() {
  local status=0 asan=""
  if sanitizer_build asan; then
    sanitizer_run asan &
    asan=$!
  else
    status=1
  fi
  if sanitizer_build tsan; then
    sanitizer_run tsan || status=1
  else
    status=1
  fi
  if [ -n "$asan" ]; then
    wait "$asan" || status=1
  fi
  return $status
}

if [ $sanitize = 1 ]; then
  sanitizer_kinds &
  sanitizers=$!
fi
"$root/scripts/build.sh"
# A display of the run's own (and a sound server for whatever runs outside a test), gone when it ends.
# shellcheck source=services.sh
source "$root/scripts/services.sh"
status=0
# Twice as many tests as cores: most of them wait on sound played in real time, each with a sound
# server of its own.
(cd "$dir" && ctest --output-on-failure -j"$(($(nproc) * 2))" "$@") || status=1
[ $sanitize = 1 ] || exit $status

wait $sanitizers || status=1
cat "$logs/asan.log" "$logs/tsan.log"
exit $status
