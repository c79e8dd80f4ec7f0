# What the benchmark scripts share; source it after setting `root` and `bin`.
# Makes $work (removed on exit, with the simulator stopped) and defines:
#   sim_start SCRIPT   starts the remote-party simulator on loopback serving $work/root with the
#                      rules of SCRIPT (stopping one already running); sets $port and exports
#                      TARNEL_EDITION so the programs reach it;
#   median             the median of the numbers on standard input, one a line.
work="$(mktemp -d)"
sim_pid=""
bench_cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap bench_cleanup EXIT

sim_start() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; fi
  rm -f "$work/edition.ini" "$work/sim.out"
  mkdir -p "$work/root"
  "$bin/tarnel-remote" --port 0 --root "$work/root" --script "$1" --write-edition "$work/edition.ini" \
    --certs "$work/certs" > "$work/sim.out" &
  sim_pid=$!
  for _ in $(seq 100); do grep -q '^ca ' "$work/sim.out" 2>/dev/null && break; sleep 0.1; done
  port=$(awk '/^port/ {print $2}' "$work/sim.out")
  export TARNEL_EDITION="$work/edition.ini"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
