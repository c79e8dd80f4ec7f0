# shellcheck shell=bash
# For the wrappers that run one test beside servers of their own (own_sound.sh, own_weston.sh):
# the servers, children of the wrapper, and its scratch folder go when the test ends or the wrapper
# is stopped. Source it, start the servers, add each with `beside_keep PID`, then `beside_run TEST...`.
beside_pids=""
beside_dir=""
beside_finish() {
  # shellcheck disable=SC2086
  [ -n "$beside_pids" ] && kill $beside_pids 2>/dev/null && wait 2>/dev/null
  [ -z "$beside_dir" ] || rm -rf "$beside_dir"
}
trap beside_finish EXIT
trap 'exit 143' TERM INT HUP

beside_keep() {
  beside_pids="$beside_pids $1"
}

# Runs the test and exits with its status; stopped with the wrapper, the test goes first.
beside_run() {
  local pids=$beside_pids status test_pid
  "$@" &
  test_pid=$!
  beside_pids="$test_pid $pids"
  wait "$test_pid"
  status=$?
  beside_pids=$pids
  exit $status
}
