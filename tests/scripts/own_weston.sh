#!/usr/bin/env bash
# Runs one test as the client of a Wayland compositor of its own: a headless weston in a private
# runtime folder, its screenshooter open to the test, that draws with OpenGL (gl) or without it
# (pixman; its clients may still draw with OpenGL in software and hand it over in shared memory),
# or (none) draws without it and gives its clients none either: Qt's Wayland OpenGL support is
# switched off for the test; or (scaled) draws with OpenGL on an output of scale 2: as large as the
# others' 1280x800 (weston's headless sizes are logical), with twice as many pixels each way; or
# (factor) draws with OpenGL on an output of scale 1 with that many pixels, and the test has
# QT_SCALE_FACTOR=2. The test gets QT_QPA_PLATFORM=wayland and, in TARNEL_TEST_COMPOSITOR, the
# mode. The compositor ends with the test.
# Usage: own_weston.sh gl|pixman|none|scaled|factor <test program> [arguments]...
set -uo pipefail
mode=$1
shift
client_env=()
output=(--width=1280 --height=800)
case "$mode" in
  gl | pixman) renderer=$mode ;;
  none) renderer=pixman client_env=(QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=none) ;;
  scaled) renderer=gl output=(--width=1280 --height=800 --scale=2) ;;
  factor) renderer=gl output=(--width=2560 --height=1600) client_env=(QT_SCALE_FACTOR=2) ;;
  *) echo "own_weston.sh: gl, pixman, none, scaled or factor, not $mode" >&2; exit 2 ;;
esac
# shellcheck source=beside.sh
source "$(dirname "$0")/beside.sh"
beside_dir="$(mktemp -d "${TMPDIR:-/tmp}/tarnel-wayland.XXXXXX")"
chmod 700 "$beside_dir"
socket=wayland-tarnel
# --debug opens the screenshooter to clients; the output is as large as a small laptop's screen.
XDG_RUNTIME_DIR="$beside_dir" weston --backend=headless-backend.so --use-"$renderer" --socket="$socket" \
  "${output[@]}" --idle-time=0 --no-config --debug --log="$beside_dir/weston.log" \
  >/dev/null 2>&1 &
compositor=$!
beside_keep $compositor
for _ in $(seq 100); do
  [ -S "$beside_dir/$socket" ] && break
  kill -0 "$compositor" 2>/dev/null || break
  sleep 0.1
done
if [ ! -S "$beside_dir/$socket" ]; then
  echo "own_weston.sh: weston did not start: $(cat "$beside_dir/weston.log" 2>/dev/null)" >&2
  exit 1
fi
beside_run env "${client_env[@]}" XDG_RUNTIME_DIR="$beside_dir" WAYLAND_DISPLAY="$socket" \
  QT_QPA_PLATFORM=wayland TARNEL_TEST_COMPOSITOR="$mode" "$@"
