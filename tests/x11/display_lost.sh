#!/usr/bin/env bash
# The X server going away while the program runs ends it with status 1 and a
# line on standard error, not with a crash in its clean-up.
PROGRAM=$1
source "$(dirname "$0")/lib.bash"

start_xvfb 800x600
start_on_demo_network "$PROGRAM"
stop_xvfb
expect_display_lost_exit
echo "1 passed, 0 failed"
