#!/usr/bin/env bash
# Sets up, builds and runs every test headless; prints CTest's summary. Then runs the playback
# engine's tests again under ThreadSanitizer and AddressSanitizer builds (scripts/sanitizers.sh).
# Extra arguments go to ctest (for example: scripts/test.sh -R Configs) and skip the sanitizer
# builds, as does TARNEL_SANITIZERS=0.
#
# To finish sooner on a small machine the work overlaps. The sanitizer builds compile at the lowest
# priority from the start, one kind after the other, in the time the normal build and tests leave:
# the tests mostly wait on sound played in real time (every test has a sound server of its own).
# Both sanitizer runs then go side by side. The sanitizers'
# output is printed whole once everything has finished.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${TARNEL_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
sanitize=0
[ $# -eq 0 ] && [ "${TARNEL_SANITIZERS:-1}" != 0 ] && sanitize=1
logs="$dir/sanitizer-logs"
rm -rf "$logs" && mkdir -p "$logs"
# Where the time goes: each step's time and processor time into test-times.log, each test's
# processor time (with its servers) into test-cpu.log, the sanitizer runs' into $logs/KIND-cpu.log.
times_log="$dir/test-times.log"
rm -f "$times_log" "$dir/test-cpu.log"
timed() {
  local TIMEFORMAT="$1: %0R s, processor %0U s user + %0S s system"
  shift
  { time "$@" 2>&3; } 3>&2 2>>"$times_log"
}

# A sanitizer kind's build, at the lowest priority, and its run; their output into $logs/KIND.log.
sanitizer_build() {
  timed "$1 build" nice -n 19 "$root/scripts/sanitizers.sh" build "$1" >"$logs/$1.log" 2>&1
}
sanitizer_run() {
  TARNEL_TEST_CPU_LOG="$logs/$1-cpu.log" timed "$1 run" "$root/scripts/sanitizers.sh" run "$1" \
    >>"$logs/$1.log" 2>&1
}
# Both builds first, then both runs side by side: the runs mostly wait on sound played in real time,
# so together they keep the cores busy, where one run alone at the end would leave them half idle.
sanitizer_kinds() {
  local status=0 kind run built=() runs=()
  for kind in asan tsan; do
    if sanitizer_build $kind; then
      built+=($kind)
    else
      status=1
    fi
  done
  for kind in "${built[@]}"; do
    sanitizer_run $kind &
    runs+=($!)
  done
  for run in "${runs[@]}"; do
    wait "$run" || status=1
  done
  return $status
}

# PID and every process under it.
process_tree() {
  local child
  echo "$1"
  for child in $(pgrep -P "$1"); do process_tree "$child"; done
}
# When the script ends before the sanitizers (the normal build failed, say, or ^C), their builds
# and runs end with it rather than go on unseen. The tree is listed before anything is stopped, so
# that no orphan is missed.
sanitizers=""
stop_sanitizers() {
  [ -n "$sanitizers" ] || return 0
  # shellcheck disable=SC2046
  kill $(process_tree "$sanitizers") 2>/dev/null || true
}
trap stop_sanitizers EXIT
if [ $sanitize = 1 ]; then
  sanitizer_kinds &
  sanitizers=$!
fi
timed build "$root/scripts/build.sh"
# A display of the run's own (and a sound server for whatever runs outside a test), gone when it ends.
# shellcheck source=services.sh
source "$root/scripts/services.sh"
status=0
# Twice as many tests as cores: most of them wait on sound played in real time, each with a sound
# server of its own.
cd "$dir"
TARNEL_TEST_CPU_LOG="$dir/test-cpu.log" timed tests ctest --output-on-failure -j"$(($(nproc) * 2))" "$@" ||
  status=1
if [ $sanitize = 1 ]; then
  wait $sanitizers || status=1
  sanitizers=""
  cat "$logs/asan.log" "$logs/tsan.log"
fi
echo "whole command: $SECONDS s" >>"$times_log"
cat "$times_log"
exit $status
