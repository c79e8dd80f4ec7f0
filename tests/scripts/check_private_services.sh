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

# A shell that sources the services, as the test command does, and plays a second of sound there.
report="$(bash -c "
  source '$root/scripts/services.sh'
  echo \"server \$PULSE_SERVER\"
  echo \"default \$(pactl get-default-sink)\"
  echo \"display \$TARNEL_TEST_DISPLAY\"
  echo \"pids \$_tarnel_services_pids\"
  ffmpeg -v error -f lavfi -i sine=d=1 -f s16le -ar 44100 -ac 2 - | pacat --raw --rate=44100 --channels=2 \
    && echo played
")"
echo "$report"
grep -q "^server unix:" <<<"$report" || fail "no private sound server"
grep -q "^server unix:$XDG_RUNTIME_DIR" <<<"$report" && fail "the services used the user's sound server"
grep -q "^default nullsink$" <<<"$report" || fail "the private server's default is not its null sink"
grep -q "^display :[0-9]" <<<"$report" || fail "no private display"
grep -q "^played$" <<<"$report" || fail "sound did not play on the private server"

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
echo "PASS"
