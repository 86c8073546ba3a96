#!/usr/bin/env bash
# On a real Wayland compositor whose output has scale 2 (weston --scale=2):
# the main window shows 1000 x 550 screen pixels, its pictures each pixel a
# 2 x 2 block, and a click lands on the control under it (Cancel ends the
# program with status 0).
PROGRAM=$1
ARTEFACTS=$2
source "$(dirname "$0")/lib.bash"
mkdir -p "$ARTEFACTS"

# weston's window is 1800 x 1400 of a 2048 x 1536 screen.
WESTON_SCREEN=2048x1536 start_weston --scale=2
launch_on_wayland "$PROGRAM"
# The navy frame inside a black outer line two pixels wide: the box found
# (which allows for a line of one) is 2 short each way.
read -r x y < <(wait_for_active_window 998 548) || {
  cp "$WORK/active.png" "$ARTEFACTS/wayland_scale2_no_window.png" 2>/dev/null
  fail "no main window of 1000 x 550 at scale 2; stderr: $(cat "$WORK/stderr")"
}
x=$(( x - 1 )) y=$(( y - 1 ))
settled_shot "$WORK/settled.png" "1000x550+$x+$y" || fail "the window never settled at scale 2"
cp "$WORK/settled.png" "$ARTEFACTS/wayland_scale2.png"

check_pictures "$WORK/settled.png" "$x" "$y" 2

# Cancel: client (320, 190), 63 x 39.
pointer_to $(( x + 2 * (4 + 320 + 31) )) $(( y + 2 * (24 + 190 + 19) ))
xdotool click 1
expect_exit 0 "a click on Cancel at scale 2"
echo "1 passed, 0 failed"
