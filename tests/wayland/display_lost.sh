#!/usr/bin/env bash
# The compositor going away while the program runs ends it with status 1
# and a line on standard error, as the X server going away does; it does
# not stay behind, waiting on a display that is gone.
PROGRAM=$1
source "$(dirname "$0")/lib.bash"

start_weston
launch_on_wayland "$PROGRAM"
wait_for_active_window 500 275 >/dev/null || fail "no main window; stderr: $(tail -n 20 "$WORK/stderr")"
kill "$WESTON_PID"
wait "$WESTON_PID" 2>/dev/null || true
WESTON_PID=""
expect_display_lost_exit
echo "1 passed, 0 failed"
