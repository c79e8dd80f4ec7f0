#!/usr/bin/env bash
# Builds the playback engine's tests with ThreadSanitizer (build-tsan) and with AddressSanitizer
# plus UndefinedBehaviorSanitizer (build-asan), and runs them (ctest -L engine) in both.
# Usage: scripts/sanitizers.sh [build|run] [tsan|asan]...
#   build: configure and build only; run: run what was built; neither: both, one kind after the
#   other. The kinds default to both. Every test has a sound server of its own, so the two kinds
#   may run at the same time.
# Exits non-zero when a configuration does not build, a test fails or a sanitizer reports; the
# last line of each kind says how it went.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
steps=(build run)
case "${1:-}" in
  build | run) steps=("$1"); shift ;;
esac
kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(tsan asan)
for kind in "${kinds[@]}"; do
  case "$kind" in
    tsan | asan) ;;
    *) echo "unknown sanitizer: $kind" >&2; exit 2 ;;
  esac
done
"$root/scripts/setup.sh" || exit 1
# shellcheck source=services.sh
source "$root/scripts/services.sh"

# Every report fails the test that made it; a run goes on after a report so that one run shows
# them all (the process then exits with the sanitizer's code).
# ThreadSanitizer writes its reports to files that tsan_triage.py then sorts: races inside the
# uninstrumented libraries are listed, races in our code fail the run.
# Allocations are traced by frame pointers (fast, and what our code and the tests are built with);
# a trace ends where it enters a library built without them, Qt's among them, so the suppressions
# also name the library or function where such a trace stops.
export ASAN_OPTIONS="detect_leaks=1 halt_on_error=1 abort_on_error=1 detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"

# The engine tests are whatever carries the label; each test is built by its own name, which
# brings the tools it depends on and only the libraries it links.
engine_targets() {
  (cd "$1" && ctest -N -L engine | sed -n 's/^ *Test *#[0-9]*: *//p')
}

build_kind() {
  local kind=$1 dir=$2 flags
  case "$kind" in
    tsan) flags=thread ;;
    asan) flags=address,undefined ;;
  esac
  echo "== $kind: configure and build ($dir)"
  # -O1 and line tables only (-g1): the reports keep their file and line, and the compiler spends
  # half the time it needs for -O2 with full debug information.
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNEL_SANITIZE="$flags" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null ||
    { echo "configure failed"; return 1; }
  local targets
  mapfile -t targets < <(engine_targets "$dir")
  [ ${#targets[@]} -gt 0 ] || { echo "no engine tests found"; return 1; }
  cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}" || { echo "build failed"; return 1; }
}

run_kind() {
  local kind=$1 dir=$2 scale result=ok
  case "$kind" in
    tsan) scale=6 ;;
    asan) scale=4 ;;
  esac
  local logs="$dir/tsan-logs"
  if [ "$kind" = tsan ]; then
    rm -rf "$logs" && mkdir -p "$logs"
    # The longest history the detector keeps, so that the earlier access of a race is found and
    # matched against the suppressions, rather than reported without its stack.
    export TSAN_OPTIONS="halt_on_error=0 exitcode=0 second_deadlock_stack=1 history_size=7 suppressions=$root/scripts/tsan.supp log_path=$logs/report"
  fi
  echo "== $kind: run $(engine_targets "$dir" | tr '\n' ' ')"
  # Time limits inside the tests stretch by this factor; what they check does not change.
  # Twice as many at a time as cores: most of a test's time is sound played in real time, and each
  # test has a sound server of its own.
  if ! (cd "$dir" && TARNEL_TIME_SCALE=$scale ctest -L engine -j"$(($(nproc) * 2))" --output-on-failure); then
    result="tests failed"
  fi
  if [ "$kind" = tsan ] && ! (shopt -s nullglob; python3 "$root/scripts/tsan_triage.py" "$root" "$logs"/report*); then
    [ "$result" = ok ] && result="races reported in our code"
  fi
  echo "$result"
  [ "$result" = ok ]
}

status=0
summary=()
for kind in "${kinds[@]}"; do
  dir="$root/build-$kind"
  started=$SECONDS
  result=ok
  for step in "${steps[@]}"; do
    if ! "${step}_kind" "$kind" "$dir"; then
      result="$step failed"
      break
    fi
  done
  [ "$result" = ok ] || status=1
  summary+=("$kind ${steps[*]}: $result, $((SECONDS - started)) s")
done
printf '%s\n' "${summary[@]}"
exit $status
