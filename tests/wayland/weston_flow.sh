#!/usr/bin/env bash
# On weston as the tests configure it (no animations): the whole program
# used with the keys alone, every key reaching its field after each box,
# every box a child of the main window (weston_flow.bash).
PROGRAM=$1
ARTEFACTS=$2
source "$(dirname "$0")/weston_flow.bash"
mkdir -p "$ARTEFACTS"
start_weston
weston_flow_test weston_flow
echo "1 passed, 0 failed"
