#!/usr/bin/env bash
# Sets up, builds and runs every test headless; prints CTest's summary. Then runs the playback
# engine's tests again under ThreadSanitizer and AddressSanitizer builds (scripts/sanitizers.sh).
# Extra arguments go to ctest (for example: scripts/test.sh -R Configs) and skip the sanitizer
# builds, as does TARNEL_SANITIZERS=0.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
# shellcheck source=services.sh
source "$root/scripts/services.sh"
status=0
(cd "$root/build" && ctest --output-on-failure -j"$(nproc)" "$@") || status=1
if [ $# -eq 0 ] && [ "${TARNEL_SANITIZERS:-1}" != 0 ]; then
  "$root/scripts/sanitizers.sh" || status=1
fi
exit $status
