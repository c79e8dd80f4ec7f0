#!/usr/bin/env bash
# Start-up figures with a library of 200 courses: the real program from process start to its
# window's first paint under Xvfb, against a bare window of the same toolkit (9 warm runs each,
# taken in turns, median); then the course list built and searched in-process (offscreen).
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
echo "== process start to the window's first paint (Xvfb), ms"
python3 "$root/bench/startup/startup.py" "$bin" "$work" "$work/many.license" "${2:-9}"
echo "== the course list of 200 courses, in-process (offscreen)"
QT_QPA_PLATFORM=offscreen "$bin/bench-courses" 21
