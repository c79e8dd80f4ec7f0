#!/usr/bin/env bash
# Starts what the headless tests need when it is not already running: a PulseAudio daemon with a
# null sink (real audio output, no speakers) and an Xvfb display for the OpenGL tests.
# Source it: it exports TARNEL_TEST_DISPLAY.
if ! pactl info >/dev/null 2>&1; then
  pulseaudio --daemonize=yes --exit-idle-time=-1 -n \
    --load="module-null-sink sink_name=nullsink" --load=module-native-protocol-unix \
    >/dev/null 2>&1 || echo "warning: pulseaudio did not start" >&2
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
fi
if pactl info >/dev/null 2>&1 && ! pactl list short sinks 2>/dev/null | grep -q nullsink; then
  pactl load-module module-null-sink sink_name=nullsink >/dev/null 2>&1 || true
  pactl set-default-sink nullsink >/dev/null 2>&1 || true
fi
export TARNEL_TEST_DISPLAY="${TARNEL_TEST_DISPLAY:-:97}"
_n="${TARNEL_TEST_DISPLAY#:}"
# A display is up when the pid in its lock file is alive; a stale lock or socket is cleared.
_xpid="$( { tr -d ' ' < "/tmp/.X$_n-lock"; } 2>/dev/null || true)"
if [ -z "$_xpid" ] || ! kill -0 "$_xpid" 2>/dev/null; then
  rm -f "/tmp/.X$_n-lock" "/tmp/.X11-unix/X$_n"
  (Xvfb "$TARNEL_TEST_DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &)
  for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X$_n" ] && break; sleep 0.1; done
fi
