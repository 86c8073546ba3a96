#!/usr/bin/env bash
# The X server going away while the program runs ends it with status 1 and a
# line on standard error, not with a crash in its clean-up.
PROGRAM=$1
source "$(dirname "$0")/lib.bash"

start_xvfb 800x600
start_on_demo_network "$PROGRAM"

kill "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null || true
XVFB_PID=""
wait_for_exit "$PROGRAM_PID"
[ "$EXIT_STATUS" = "1" ] || fail "exit status $EXIT_STATUS; stderr: $(cat "$WORK/stderr")"
grep -q "connection to the display was lost" "$WORK/stderr" || fail "no message: $(cat "$WORK/stderr")"
echo "1 passed, 0 failed"
