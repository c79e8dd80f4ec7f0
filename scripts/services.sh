#!/usr/bin/env bash
# Gives whoever sources it a sound server and an X display of their own: a PulseAudio daemon with a
# null sink (real audio output, no speakers) on a private socket, and an Xvfb display on a free
# number for the OpenGL tests. It exports PULSE_SERVER (libpulse, and so the player and pactl, talk
# to that server only) and TARNEL_TEST_DISPLAY. The user's own sound server, its default output and
# the user's displays are never touched.
#
# Both stop when the shell that sourced this file ends (a watcher waits for it), or at once with
# `services_stop`. A PULSE_SERVER or TARNEL_TEST_DISPLAY already set and answering is kept, so a
# script that sources this file under another that did shares its servers.

# shellcheck source=private_servers.sh
source "$(dirname "${BASH_SOURCE[0]}")/private_servers.sh"

services_stop() {
  [ -n "${_tarnel_services_pids:-}" ] || return 0
  # shellcheck disable=SC2086
  kill $_tarnel_services_pids 2>/dev/null || true
  rm -rf "$_tarnel_services_dir"
  _tarnel_services_pids=""
}

# The shell that sourced this file: in a subshell "( ... )" it is that subshell, not the shell
# around it ($$ would be the outer one, which may live on for hours).
_tarnel_services_owner=$BASHPID
_tarnel_services_pids=""
_tarnel_services_dir="$(mktemp -d "${TMPDIR:-/tmp}/tarnel-services.XXXXXX")"

if [ -z "${PULSE_SERVER:-}" ] || ! pactl info >/dev/null 2>&1; then
  if _pid="$(private_sound_server "$_tarnel_services_dir/sound")"; then
    export PULSE_SERVER="unix:$_tarnel_services_dir/sound/native"
    _tarnel_services_pids="$_tarnel_services_pids $_pid"
  else
    echo "warning: no private sound server" >&2
  fi
fi

_n="${TARNEL_TEST_DISPLAY:-}"
_n="${_n#:}"
if [ -z "$_n" ] || ! { [ -S "/tmp/.X11-unix/X$_n" ] && kill -0 "$(tr -d ' ' <"/tmp/.X$_n-lock" 2>/dev/null)" 2>/dev/null; }; then
  if _x="$(private_display "$_tarnel_services_dir/x")"; then
    export TARNEL_TEST_DISPLAY=":${_x#* }"
    _tarnel_services_pids="$_tarnel_services_pids ${_x%% *}"
  else
    echo "warning: no private X display" >&2
  fi
fi

if [ -n "$_tarnel_services_pids" ]; then
  # The watcher outlives nothing it serves: once the shell that sourced this is gone, so are they.
  (
    trap '' HUP INT
    while kill -0 "$_tarnel_services_owner" 2>/dev/null; do sleep 1; done
    # shellcheck disable=SC2086
    kill $_tarnel_services_pids 2>/dev/null
    rm -rf "$_tarnel_services_dir"
  ) </dev/null >/dev/null 2>&1 &
  disown 2>/dev/null || true
fi
unset _n _x _pid
