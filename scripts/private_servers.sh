#!/usr/bin/env bash
# The two private servers the tests run against, as functions for whoever sources this file: a
# sound server with a null sink and an X display, each on a socket of its own that nothing else on
# the machine uses.

# A PulseAudio daemon with a null sink called "nullsink", its socket and state in `home`; prints
# its pid. Returns non-zero when it does not answer.
private_sound_server() {
  local home=$1
  rm -rf "$home" && mkdir -p "$home"
  PULSE_RUNTIME_PATH="$home" PULSE_STATE_PATH="$home" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --use-pid-file=no --disable-shm=yes --load="module-null-sink sink_name=nullsink" \
    --load="module-native-protocol-unix socket=$home/native auth-anonymous=1" >/dev/null 2>&1 &
  local pid=$!
  local _
  for _ in $(seq 100); do
    PULSE_SERVER="unix:$home/native" pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  # The private server's own default; PULSE_SERVER keeps this from reaching any other server.
  PULSE_SERVER="unix:$home/native" pactl set-default-sink nullsink >/dev/null 2>&1 || return 1
  echo "$pid"
}

# An Xvfb display on a number it picks itself; prints "pid number".
private_display() {
  local home=$1
  mkdir -p "$home"
  rm -f "$home/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$home/display" >/dev/null 2>&1 &
  local pid=$!
  local _
  for _ in $(seq 100); do
    [ -s "$home/display" ] && break
    sleep 0.1
  done
  [ -s "$home/display" ] || return 1
  echo "$pid $(tr -d '[:space:]' <"$home/display")"
}
