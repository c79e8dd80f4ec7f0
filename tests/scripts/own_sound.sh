#!/usr/bin/env bash
# Runs one test with a sound server of its own (a null sink on a private socket), so tests that
# play sound can run side by side without sharing a sink, and none reaches any other server.
# Usage: own_sound.sh <source root> <test program> [arguments]...
set -uo pipefail
root=$1
shift
# shellcheck source=../../scripts/private_servers.sh
source "$root/scripts/private_servers.sh"
# shellcheck source=beside.sh
source "$(dirname "$0")/beside.sh"
# Named as CTest names it, else by the test program, which comes last.
beside_test=${TARNEL_TEST_NAME:-$(basename "${@: -1}")}
beside_dir="$(mktemp -d "${TMPDIR:-/tmp}/tarnel-sound.XXXXXX")"
# Called in this shell, not in $( ), so the server is this script's child and goes with it.
if ! private_sound_server "$beside_dir/sound" >"$beside_dir/pid"; then
  echo "own_sound.sh: the test's sound server did not start" >&2
  exit 1
fi
beside_keep "$(cat "$beside_dir/pid")"
export PULSE_SERVER="unix:$beside_dir/sound/native"
beside_run "$@"
