#!/usr/bin/env bash
# Runs seeded random fault schedules against both downloaders through the simulator and prints how
# each ended: byte-identical, the expected error, or failed (with the seed to replay it).
# Usage: scripts/fault_campaign.sh [RUNS [FIRST_SEED]]   (defaults: 100 schedules each, seed 1)
# Replay one schedule: scripts/fault_campaign.sh 1 SEED
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TARNEL_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh" >/dev/null
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target tst_fault_schedules
# One schedule can wait out a 30 s transfer time-out; the whole campaign is bounded by the count.
QT_QPA_PLATFORM=offscreen TARNEL_BIN_DIR="$build/bin" TARNEL_SOURCE_DIR="$root" \
  TARNEL_CAMPAIGN_RUNS="${1:-100}" TARNEL_CAMPAIGN_SEED="${2:-1}" QTEST_FUNCTION_TIMEOUT=86400000 \
  "$build/bin/tst_fault_schedules" 2>&1 | grep -E '^(QINFO|FAIL|PASS|Totals)|^seed '
