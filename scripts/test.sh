#!/usr/bin/env bash
# Sets up, builds and runs every test headless; prints CTest's summary. Then runs the playback
# engine's tests again under ThreadSanitizer and AddressSanitizer builds (scripts/sanitizers.sh).
# Extra arguments go to ctest (for example: scripts/test.sh -R Configs) and skip the sanitizer
# builds, as does TARNEL_SANITIZERS=0.
#
# To finish sooner on a small machine the work overlaps: the sanitizer builds compile at the lowest
# priority while the tests run (the tests mostly wait on real-time sound, and keep their pace), and
# the two sanitizer runs then go side by side, each with a sound server of its own. Their output is
# printed whole, one after the other, once each has finished.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${TARNEL_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
# A sound server and a display of the run's own, gone when it ends.
# shellcheck source=services.sh
source "$root/scripts/services.sh"
sanitize=0
[ $# -eq 0 ] && [ "${TARNEL_SANITIZERS:-1}" != 0 ] && sanitize=1
logs="$dir/sanitizer-logs"
rm -rf "$logs" && mkdir -p "$logs"

if [ $sanitize = 1 ]; then
  nice -n 19 "$root/scripts/sanitizers.sh" build tsan asan >"$logs/build.log" 2>&1 &
  builds=$!
fi
status=0
# Twice as many tests as cores: most of them wait on sound played in real time, each with a sound
# server of its own.
(cd "$dir" && ctest --output-on-failure -j"$(($(nproc) * 2))" "$@") || status=1
[ $sanitize = 1 ] || exit $status

if ! wait $builds; then
  cat "$logs/build.log"
  exit 1
fi
tail -n 2 "$logs/build.log"
"$root/scripts/sanitizers.sh" run tsan >"$logs/tsan.log" 2>&1 &
tsan=$!
"$root/scripts/sanitizers.sh" run asan >"$logs/asan.log" 2>&1 &
asan=$!
wait $tsan || status=1
wait $asan || status=1
cat "$logs/tsan.log" "$logs/asan.log"
exit $status
