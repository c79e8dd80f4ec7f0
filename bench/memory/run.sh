#!/usr/bin/env bash
# Resident memory of the real program with a course of 2,000 items open and a 1280x720 video
# playing, over a session of seeks and course switches (see soak.py), with the machine's load at
# the time. Usage: bench/memory/run.sh [build dir] [minutes] [soak.py options]
# (default: build, 3; 30 for the soak; --gpu plays through the OpenGL renderer, not the painter)
# TARNEL_TEST_SEED picks the drive's seeks and folds (default 1); MEMORY_LIMIT_MB the peak allowed
# (default 200).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${1:-$root/build}/bin"
# shellcheck source=../../scripts/services.sh
source "$root/scripts/services.sh"
uptime
status=0
python3 "$root/bench/memory/soak.py" "$bin" --minutes "${2:-3}" --seed "${TARNEL_TEST_SEED:-1}" \
  --limit "${MEMORY_LIMIT_MB:-200}" "${@:3}" || status=$?
uptime
exit "$status"
