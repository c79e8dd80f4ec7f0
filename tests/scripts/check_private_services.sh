#!/usr/bin/env bash
# A desktop's own sound server, standing in for the user's (found the way every PulseAudio client
# finds the user's: through XDG_RUNTIME_DIR), must come out of the test services as it went in: the
# same outputs, the same default, no module more. The private servers the services start answer
# while their shell lives and are gone once it has ended.
set -uo pipefail
root=$1
work="$(mktemp -d)"
user_pid=""
cleanup() {
  [ -n "$user_pid" ] && kill "$user_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# The user's session: a runtime folder with a sound server whose default output is "speakers".
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR/pulse" && chmod 700 "$XDG_RUNTIME_DIR"
unset PULSE_SERVER TARNEL_TEST_DISPLAY
PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse" PULSE_STATE_PATH="$work/state" pulseaudio -n --daemonize=no \
  --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes --load="module-null-sink sink_name=speakers" \
  --load="module-native-protocol-unix auth-anonymous=1" >/dev/null 2>&1 &
user_pid=$!
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink speakers || fail "the stand-in for the user's sound server did not start"
state() { pactl get-default-sink && pactl list short sinks | cut -f2 && pactl list short modules | cut -f2 | sort; }
before="$(state)"
# The lines a shell prints of where it plays a second of sound, and their check: WHO had a server
# of its own, not the user's, whose default is its null sink, and the sound played there.
tell_and_play='
  echo "server $PULSE_SERVER"
  echo "default $(pactl get-default-sink)"
  ffmpeg -v error -f lavfi -i sine=d=1 -f s16le -ar 44100 -ac 2 - | pacat --raw --rate=44100 --channels=2 \
    && echo played'
played_privately() {
  grep -q "^server unix:" <<<"$1" || fail "no sound server of $2's own"
  grep -q "^server unix:$XDG_RUNTIME_DIR" <<<"$1" && fail "$2 used the user's sound server"
  grep -q "^default nullsink$" <<<"$1" || fail "$2's server's default is not its null sink"
  grep -q "^played$" <<<"$1" || fail "sound did not play on $2's server"
}

# A shell that sources the services, as the test command does, and plays a second of sound there.
report="$(bash -c "
  source '$root/scripts/services.sh'
  echo \"display \$TARNEL_TEST_DISPLAY\"
  echo \"pids \$_tarnel_services_pids\"
  $tell_and_play
")"
echo "$report"
played_privately "$report" "the services"
grep -q "^display :[0-9]" <<<"$report" || fail "no private display"

after="$(state)"
[ "$before" = "$after" ] || fail "the user's sound server changed: before [$before] after [$after]"

# Once the shell has ended its servers go too.
pids="$(sed -n 's/^pids //p' <<<"$report")"
for _ in $(seq 50); do
  alive=""
  for pid in $pids; do
    [ -d "/proc/$pid" ] && ! grep -q "^State:.*Z" "/proc/$pid/status" 2>/dev/null && alive="$alive $pid"
  done
  [ -z "$alive" ] && break
  sleep 0.2
done
[ -z "$alive" ] || fail "still running after their shell ended:$alive"

# A test as ctest starts it, under its own sound server: that server, not the user's, plays its
# sound, and it is gone with the test.
report="$("$root/tests/scripts/own_sound.sh" "$root" bash -c "
  echo \"pid \$(pgrep -P \$PPID pulseaudio)\"
  $tell_and_play
")"
echo "$report"
played_privately "$report" "the test"
pid="$(sed -n 's/^pid //p' <<<"$report")"
[ -n "$pid" ] || fail "the test's sound server is not the test runner's child"
[ -d "/proc/$pid" ] && fail "the test's sound server outlived the test"
after="$(state)"
[ "$before" = "$after" ] || fail "the user's sound server changed under a test: before [$before] after [$after]"
echo "PASS"
