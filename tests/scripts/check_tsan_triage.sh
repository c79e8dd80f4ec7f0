#!/usr/bin/env bash
# The sanitizer run's sorting of ThreadSanitizer reports, on reports kept from real runs: a queued
# call's functor whose calling stack the detector lost is Qt's hand-over and passes; the same stacks
# over memory that is not such a functor stay ours and fail the run.
# Usage: check_tsan_triage.sh SOURCE_ROOT
set -uo pipefail
root="$1"
here="$root/tests/scripts/tsan"
triage() { python3 "$root/scripts/tsan_triage.py" /src "$@"; }
failures=0
expect() {
  local want=$1 text=$2 got out
  shift 2
  out=$(triage "$@")
  got=$?
  if [ "$got" != "$want" ] || ! grep -qF "$text" <<<"$out"; then
    echo "FAIL: ${*##*/} gave $got (wanted $want) and said:"
    echo "$out"
    failures=$((failures + 1))
  fi
}
expect 0 "0 report(s) touching our code; inside the libraries: Qt's queued call 1" "$here/queued-functor.txt"
expect 1 "1 report(s) touching our code" "$here/member-lost-stack.txt"
expect 1 "1 report(s) touching our code; inside the libraries: Qt's queued call 1" \
  "$here/queued-functor.txt" "$here/member-lost-stack.txt"
echo "$((3 - failures)) passed, $failures failed"
[ "$failures" = 0 ]
