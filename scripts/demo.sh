#!/usr/bin/env bash
# Starts the player on its built-in demo: the remote-party simulator on a free loopback port with
# a sample course generated once, the sample license imported into a demo data folder kept apart
# from the user's own, and the player pointed at the simulator. The simulator stays for as long as
# a player runs on the demo's data folder: a language change or a reset ends the player and starts
# a new one on the same folder, and the demo goes on in it.
#
# TARNEL_BIN_DIR names another build's programs, TARNEL_DEMO_DIR another demo folder and
# TARNEL_DEMO_PLAYER another player program (the tests give theirs).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${TARNEL_BIN_DIR:-$root/build/bin}"
demo="${TARNEL_DEMO_DIR:-$root/build/demo}"
player="${TARNEL_DEMO_PLAYER:-$bin/TarnelPlayer}"
# Made again when the recipe changed since.
if [ ! -f "$demo/ready" ] || [ "$root/tools/demo/make_demo.py" -nt "$demo/ready" ]; then
  echo "Making the demo course (once)..."
  rm -rf "$demo/remote" "$demo/work" "$demo/data"
  /usr/bin/python3 "$root/tools/demo/make_demo.py" "$bin" "$demo"
fi
mkdir -p "$demo/data" "$demo/certs"
log="$demo/remote.log"
coproc SIM { exec "$bin/tarnel-remote" --port 0 --root "$demo/remote" --script "$demo/script.json" \
  --certs "$demo/certs" --write-edition "$demo/edition.ini" 2>"$log"; }
sim_pid=$SIM_PID
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT
port=""
while read -r -u "${SIM[0]}" key value; do
  if [ "$key" = "port" ]; then port="$value"; fi
  if [ "$key" = "ca" ]; then break; fi
done
if [ -z "$port" ]; then
  echo "the simulator did not start; see $log" >&2
  exit 1
fi
echo "Simulator on 127.0.0.1:$port"

# Whether a process of the player program runs with the demo's data folder: a restarted player is
# started by the one that ends, before it ends, with its environment.
program="$(readlink -f "$player")"
player_runs() {
  local proc
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/exe" 2>/dev/null)" = "$program" ] || continue
    if tr '\0' '\n' 2>/dev/null <"$proc/environ" | grep -qxF "TARNEL_DATA_DIR=$demo/data"; then
      return 0
    fi
  done
  return 1
}

status=0
TARNEL_EDITION="$demo/edition.ini" TARNEL_DATA_DIR="$demo/data" \
  "$player" --import "$demo/demo.license" "$@" || status=$?
if player_runs; then
  echo "The player started again; the simulator stays until it closes."
  while player_runs; do sleep 1; done
fi
exit "$status"
