#!/usr/bin/env bash
# Starts the player on its built-in demo: the remote-party simulator on a free loopback port with
# a sample course generated once, the sample license imported into a demo data folder kept apart
# from the user's own, and the player pointed at the simulator. Closing the player stops the
# simulator.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$root/build/bin"
demo="${TARNEL_DEMO_DIR:-$root/build/demo}"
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
TARNEL_EDITION="$demo/edition.ini" TARNEL_DATA_DIR="$demo/data" \
  "$bin/TarnelPlayer" --import "$demo/demo.license" "$@"
