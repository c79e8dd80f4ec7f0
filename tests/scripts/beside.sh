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
  beside_account
}
# With TARNEL_TEST_CPU_LOG set, one line per test goes there: its name and the processor time the
# test and its servers took (user and system seconds), to see where a test run's time goes.
beside_test=""
beside_account() {
  [ -n "${TARNEL_TEST_CPU_LOG:-}" ] && [ -n "$beside_test" ] || return 0
  local times_file
  # Not in a pipe: a subshell's `times` counts none of this shell's children.
  times_file=$(mktemp) && times >"$times_file" || return 0
  tail -1 "$times_file" | sed -E 's/m/ /g; s/s//g' |
    awk -v test="$beside_test" '{ printf "%s %.1f %.1f\n", test, $1 * 60 + $2, $3 * 60 + $4 }' \
      >>"$TARNEL_TEST_CPU_LOG"
  rm -f "$times_file"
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
