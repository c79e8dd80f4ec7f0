#!/usr/bin/env bash
# The demo survives a restart: a language picked on the settings page restarts the player as a new
# process, and that process still finds the demo's simulator and opens the course through it. Once
# the last player has ended, the demo's script ends and takes its simulator with it.
# Usage: check_demo_restart.sh <source root> <bin folder>
set -uo pipefail
root=$1
bin=$2
work="$(mktemp -d "${TMPDIR:-/tmp}/tarnel-demo.XXXXXX")"
data="$work/demo/data"
# The demo, restart included, is ready and done in well under this.
bound=150
fail() {
  echo "FAIL: $*"
  echo "--- the demo said:"
  cat "$work/out" "$work/err" 2>/dev/null
  exit 1
}
# Processes started here whose command line names this test's folder (a player left over by a
# failed run, the simulator): each is ended by its own id.
ours() {
  local proc
  for proc in /proc/[0-9]*; do
    tr '\0' ' ' 2>/dev/null <"$proc/cmdline" | grep -qF "$work/" && echo "${proc#/proc/}"
    tr '\0' '\n' 2>/dev/null <"$proc/environ" | grep -qxF "TARNEL_DATA_DIR=$data" && echo "${proc#/proc/}"
  done | sort -u
}
cleanup() {
  local pid
  for pid in $(ours); do [ "$pid" != "$$" ] && kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/run" && chmod 700 "$work/run"
# The restarted player stays a while after its window is up, so that it is still running when the
# first one has ended, however long that one's end takes on a busy machine: only then is the
# demo's waiting for it put to the test. (The first player restarts long before its own linger.)
env XDG_RUNTIME_DIR="$work/run" TMPDIR="$work" LANG=en_GB.UTF-8 LC_ALL=en_GB.UTF-8 LANGUAGE= \
  QT_QPA_PLATFORM=offscreen TARNEL_BIN_DIR="$bin" TARNEL_DEMO_DIR="$work/demo" TARNEL_TEST_LINGER_MS=15000 \
  TARNEL_DEMO_PLAYER="$bin/tarnel-player-hooked" TARNEL_TEST_DISMISS=1 TARNEL_TEST_WATCH_CLOSE=1 \
  TARNEL_TEST_LANGUAGE=Farsi TARNEL_TEST_PRESS=Restart TARNEL_TEST_OPEN=1 \
  timeout "$bound" "$root/scripts/demo.sh" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 0 ] || fail "the demo ended with $status"
# A demo that ended too soon leaves the restarted player talking; it is heard to its end.
for _ in $(seq "$bound"); do
  [ -z "$(ours)" ] && break
  sleep 1
done

out="$(cat "$work/out")"
grep -qxF "buttons: Later | Restart" <<<"$out" || fail "no language restart was offered"
grep -qxF "closing: 0 other on this library" <<<"$out" || fail "the first player did not end before the next"
# What the restarted player said: everything after the first player's end.
after="$(sed -n '/^closing: /,$p' <<<"$out" | tail -n +2)"
grep -qxF "interface: تنظیمات" <<<"$after" || fail "the restarted player did not come back in Farsi"
grep -qxF "course: opened" <<<"$after" || fail "the restarted player did not open the course"
! grep -q "^course: \(offline\|failed\)" <<<"$after" || fail "the restarted player lost the simulator"
grep -qF "The player started again" <<<"$out" || fail "the demo did not wait for the restarted player"
# Nothing of the demo outlives it.
[ -z "$(ours)" ] || fail "processes of the demo are still running: $(ours)"
echo "PASS: the restarted demo opened its course through its simulator"
