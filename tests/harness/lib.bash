# Shared by every shell test and benchmark: strict mode, a folder of the
# test's own, the program and whatever else the test started stopped by
# their PIDs when it ends, failing with a message, counting what passed, and
# waiting for something with a bound.
set -euo pipefail

WORK=$(mktemp -d)
PROGRAM_PID=""
AT_EXIT=()
passed=0

# at_exit COMMAND: runs COMMAND (a line of shell, as trap takes one) when the
# test ends, the last given first: after the program is stopped, before the
# folder goes.
at_exit() { AT_EXIT=("$1" "${AT_EXIT[@]}"); }

# stop_at_exit NAME...: when the test ends, the processes whose PIDs these
# variables (or arrays) hold then are stopped. A test that stops one itself
# empties its variable.
stop_at_exit() { at_exit "stop_pids $*"; }

# stop_pids NAME...: stops the processes whose PIDs the variables hold.
stop_pids() {
  local name pid
  for name in "$@"; do
    local -n held=$name
    for pid in "${held[@]}"; do
      [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    done
    unset -n held
  done
}

cleanup() {
  [ -z "$PROGRAM_PID" ] || kill "$PROGRAM_PID" 2>/dev/null || true
  local step
  for step in "${AT_EXIT[@]}"; do
    eval "$step" || true
  done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' TERM INT   # a test stopped from outside still stops what it started

fail() { echo "FAIL: $*" >&2; exit 1; }

# pass: one more check passed; the test ends with "$passed passed, 0 failed".
pass() { passed=$((passed + 1)); }

# wait_until [--every SECONDS] SECONDS WHAT COMMAND...: runs COMMAND until it
# succeeds, every EVERY seconds (0.1 unless told), as many times as fit in
# SECONDS; returns 1 when it never did, saying on standard error what it
# waited for. COMMAND runs in this shell: what it sets stays set.
wait_until() {
  local every=0.1
  if [ "$1" = --every ]; then
    every=$2
    shift 2
  fi
  local seconds=$1 what=$2 tries
  shift 2
  tries=$(awk -v s="$seconds" -v e="$every" 'BEGIN { n = int(s / e + 0.5); print (n < 1 ? 1 : n) }')
  while :; do
    "$@" && return 0
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || break
    sleep "$every"
  done
  echo "gave up after $seconds s waiting for $what" >&2
  return 1
}

# process_gone PID: whether the process has ended.
process_gone() { ! kill -0 "$1" 2>/dev/null; }

# wait_for_exit PID: sets EXIT_STATUS to the program's exit status, or to
# "timeout" when it is still running after 20 seconds. (Not to be called in
# $(...): the subshell would not be the program's parent.)
wait_for_exit() {
  EXIT_STATUS=timeout
  wait_until 20 "process $1 to end" process_gone "$1" || return 0
  EXIT_STATUS=0
  wait "$1" || EXIT_STATUS=$?
  [ "$1" != "$PROGRAM_PID" ] || PROGRAM_PID=""
}

# program_errors: what the program wrote to standard error ($WORK/stderr),
# less a client's protocol log (WAYLAND_DEBUG), its last 200 lines.
program_errors() { grep -v '^\[' "$WORK/stderr" 2>/dev/null | tail -n 200 || true; }

# expect_exit STATUS [WHAT]: waits for the program to end (unless it has been
# waited for already) and fails unless it ended with STATUS, saying WHAT and
# what the program wrote to standard error.
expect_exit() {
  [ -z "$PROGRAM_PID" ] || wait_for_exit "$PROGRAM_PID"
  [ "$EXIT_STATUS" = "$1" ] || fail "${2:+$2: }exit status $EXIT_STATUS, not $1; stderr: $(program_errors)"
}
