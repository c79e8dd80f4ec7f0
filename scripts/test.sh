#!/usr/bin/env bash
# Sets up, builds and runs every test headless; prints CTest's summary.
# Extra arguments go to ctest (for example: scripts/test.sh -R Configs).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
# shellcheck source=services.sh
source "$root/scripts/services.sh"
cd "$root/build"
ctest --output-on-failure -j"$(nproc)" "$@"
