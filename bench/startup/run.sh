#!/usr/bin/env bash
# Start-up figures with a library of 200 courses and with one of 2,000: the real program from
# process start to its window's first paint under Xvfb, against a bare window of the same toolkit
# (9 warm runs each, taken in turns, median); the course list built and searched in-process
# (offscreen); and what the first playback waits for of the engine the program loads after its
# first paint.
# Usage: bench/startup/run.sh [build dir] [runs]   (default: build, 9)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${1:-$root/build}/bin"
# shellcheck source=../common/lib.sh
source "$root/bench/common/lib.sh"
# shellcheck source=../../scripts/services.sh
source "$root/scripts/services.sh"

# The remote parties on loopback, so that what the program asks at start is answered here.
echo '{}' > "$work/open.json"
sim_start "$work/open.json"

QT_QPA_PLATFORM=offscreen "$bin/bench-courses" --license "$work/many.license" 200
QT_QPA_PLATFORM=offscreen "$bin/bench-courses" --license "$work/more.license" 2000
echo "== process start to the window's first paint (Xvfb), ms"
python3 "$root/bench/startup/startup.py" "$bin" "$work" "$work/many.license" "${2:-9}"
echo "== the same with 2,000 courses"
mkdir -p "$work/more"
python3 "$root/bench/startup/startup.py" "$bin" "$work/more" "$work/more.license" "${2:-9}" startup2000
echo "== the course list of 200 courses, in-process (offscreen)"
QT_QPA_PLATFORM=offscreen "$bin/bench-courses" 21
echo "== the course list of 2,000 courses, in-process (offscreen)"
QT_QPA_PLATFORM=offscreen "$bin/bench-courses" 7 2000
echo "== the playback engine: loading its library, making it"
engine=()
for _ in $(seq "${2:-9}"); do engine+=("$("$bin/bench-engine")"); done
printf '%s\n' "${engine[@]}"
echo "engine.load_ms=$(printf '%s\n' "${engine[@]}" | awk '{print $2}' | median)"
echo "engine.make_ms=$(printf '%s\n' "${engine[@]}" | awk '{print $4}' | median)"
