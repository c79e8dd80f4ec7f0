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

# A sanitizer kind's build, at the lowest priority, and its run; their output into $logs/KIND.log.
sanitizer_build() {
  nice -n 19 "$root/scripts/sanitizers.sh" build "$1" >"$logs/$1.log" 2>&1
}
sanitizer_run() {
  "$root/scripts/sanitizers.sh" run "$1" >>"$logs/$1.log" 2>&1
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
sanitizers=""
cat "$logs/asan.log" "$logs/tsan.log"
exit $status
