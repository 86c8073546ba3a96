#!/usr/bin/env bash
# On a bare X server whose screen saver starts after a second without
# input: the program waiting idle for a password does not keep it from
# starting (a screen left alone must still blank and lock), and a key
# afterwards still reaches the program.
PROGRAM=$1
ARTEFACTS=$2
FRAME_WATCH=$3
source "$(dirname "$0")/lib.bash"
TOOLS=$(dirname "$FRAME_WATCH")
mkdir -p "$ARTEFACTS"

start_xvfb 800x600
"$TOOLS/screen_saver" timeout 1 || fail "cannot set the screen saver"
start_on_demo_network "$PROGRAM"
wait_for_x_focus "$MAIN_WINDOW" || fail "the main window did not take the keyboard focus"
# saver_on: whether the screen saver is on; sets SAVER to what it is.
saver_on() {
  SAVER=$("$TOOLS/screen_saver" state)
  [ "$SAVER" = on ]
}
wait_until 10 "the screen saver" saver_on || fail "the screen saver did not start with the program idle: it is $SAVER"
xdotool key Escape
expect_exit 0 "after Escape"
echo "1 passed, 0 failed"
