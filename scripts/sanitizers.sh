#!/usr/bin/env bash
# Builds the playback engine's tests with ThreadSanitizer (build-tsan) and with AddressSanitizer
# plus UndefinedBehaviorSanitizer (build-asan), and runs them (ctest -L engine) in both.
# Usage: scripts/sanitizers.sh [tsan|asan]...   (default: both)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
# shellcheck source=services.sh
source "$root/scripts/services.sh"
targets=(tst_playback tst_audio_failure vesk-pack tarnel-play)
kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(tsan asan)
status=0
for kind in "${kinds[@]}"; do
  case "$kind" in
    tsan) flags=thread ;;
    asan) flags=address,undefined ;;
    *) echo "unknown sanitizer: $kind" >&2; exit 2 ;;
  esac
  dir="$root/build-$kind"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNEL_SANITIZE="$flags" >/dev/null
  cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp"
  export ASAN_OPTIONS="detect_leaks=1 abort_on_error=1"
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"
  echo "== $kind"
  (cd "$dir" && ctest -L engine --output-on-failure) || status=1
done
exit $status
