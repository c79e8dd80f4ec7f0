#!/usr/bin/env bash
# Runs one test with a sound server of its own (a null sink on a private socket), so tests that
# play sound can run side by side without sharing a sink, and none reaches any other server.
# Usage: own_sound.sh <source root> <test program> [arguments]...
set -uo pipefail
root=$1
shift
# shellcheck source=../../scripts/private_servers.sh
source "$root/scripts/private_servers.sh"
home="$(mktemp -d "${TMPDIR:-/tmp}/tarnel-sound.XXXXXX")"
server=""
test_pid=""
finish() {
  # shellcheck disable=SC2086
  [ -n "$test_pid$server" ] && kill $test_pid $server 2>/dev/null && wait 2>/dev/null
  rm -rf "$home"
}
trap finish EXIT
trap 'exit 143' TERM INT HUP
# Called in this shell, not in $( ), so the server is this script's child and goes with it.
if ! private_sound_server "$home/sound" >"$home/pid"; then
  echo "own_sound.sh: the test's sound server did not start" >&2
  exit 1
fi
server="$(cat "$home/pid")"
export PULSE_SERVER="unix:$home/sound/native"
"$@" &
test_pid=$!
wait "$test_pid"
status=$?
test_pid=""
exit $status
