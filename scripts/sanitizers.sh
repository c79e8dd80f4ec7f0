#!/usr/bin/env bash
# Builds the playback engine's tests with ThreadSanitizer (build-tsan) and with AddressSanitizer
# plus UndefinedBehaviorSanitizer (build-asan), and runs them (ctest -L engine) in both.
# Usage: scripts/sanitizers.sh [tsan|asan]...   (default: both)
# Exits non-zero when a configuration does not build, a test fails or a sanitizer reports.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" || exit 1
# shellcheck source=services.sh
source "$root/scripts/services.sh"
kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(tsan asan)
for kind in "${kinds[@]}"; do
  case "$kind" in
    tsan | asan) ;;
    *) echo "unknown sanitizer: $kind" >&2; exit 2 ;;
  esac
done

# Every report fails the test that made it; a run goes on after a report so that one run shows
# them all (the process then exits with the sanitizer's code).
# ThreadSanitizer writes its reports to files that tsan_triage.py then sorts: races inside the
# uninstrumented libraries are listed, races in our code fail the run.
tsan_logs="$root/build-tsan/tsan-logs"
export TSAN_OPTIONS="halt_on_error=0 exitcode=0 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp log_path=$tsan_logs/report"
# Full stacks on every allocation, so that leak suppressions can name the library call that made it.
export ASAN_OPTIONS="detect_leaks=1 halt_on_error=1 abort_on_error=1 detect_stack_use_after_return=1 fast_unwind_on_malloc=0"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"

status=0
summary=()
for kind in "${kinds[@]}"; do
  case "$kind" in
    tsan) flags=thread scale=6 ;;
    asan) flags=address,undefined scale=3 ;;
  esac
  dir="$root/build-$kind"
  started=$SECONDS
  result=ok
  echo "== $kind: configure and build ($dir)"
  if ! cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNEL_SANITIZE="$flags" >/dev/null; then
    result="configure failed"
  else
    # The engine tests are whatever carries the label; each test is built by its own name, which
    # brings the tools it depends on.
    mapfile -t targets < <(cd "$dir" && ctest -N -L engine | sed -n 's/^ *Test *#[0-9]*: *//p')
    if [ ${#targets[@]} -eq 0 ]; then
      result="no engine tests found"
    elif ! cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"; then
      result="build failed"
    else
      built=$((SECONDS - started))
      echo "== $kind: run ${targets[*]}"
      # Time limits inside the tests stretch by this factor; what they check does not change.
      [ "$kind" = tsan ] && rm -rf "$tsan_logs" && mkdir -p "$tsan_logs"
      if ! (cd "$dir" && TARNEL_TIME_SCALE=$scale ctest -L engine --output-on-failure); then
        result="tests failed"
      fi
      if [ "$kind" = tsan ] && ! (shopt -s nullglob; python3 "$root/scripts/tsan_triage.py" "$root" "$tsan_logs"/report*); then
        [ "$result" = ok ] && result="races reported in our code"
      fi
    fi
  fi
  [ "$result" = ok ] || status=1
  summary+=("$kind: $result, build ${built:-?} s, total $((SECONDS - started)) s")
  unset built
done
printf '%s\n' "${summary[@]}"
exit $status
