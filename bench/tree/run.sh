#!/usr/bin/env bash
# Content tree figures for a course of 2,000 items and for one of 20,000 (fewer runs: each takes
# ten times as long) on the offscreen platform, with the machine's load at the time.
# Usage: bench/tree/run.sh [build dir] [runs]   (default: build, 21)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${1:-$root/build}/bin"
uptime
QT_QPA_PLATFORM=offscreen "$bin/bench-tree" "${2:-21}"
QT_QPA_PLATFORM=offscreen "$bin/bench-tree" "$(( (${2:-21} + 3) / 4 ))" 20000
uptime
