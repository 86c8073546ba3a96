#!/usr/bin/env bash
# On a real X server: the main window's title and outer rectangle, typing
# reaching the old-password field, and Escape ending the program.
PROGRAM=$1
ARTEFACTS=$2
source "$(dirname "$0")/lib.bash"
mkdir -p "$ARTEFACTS"

start_xvfb 800x600
start_on_demo_network "$PROGRAM"
id=$MAIN_WINDOW
read -r x y w h < <(geometry "$id")
[ "$x $y $w $h" = "150 152 500 275" ] || fail "outer rectangle is $x $y $w $h"
# The old-password field (client x 350 to 470, y 10 to 40) shows the
# placeholders: its part of the window changes, and nothing left of it does.
field="130x60+$(( x + 345 ))+$(( y + 10 ))"
rest="300x200+$(( x + 5 ))+$(( y + 60 ))"
settled_shot "$ARTEFACTS/main_window.png" "${w}x${h}+${x}+${y}" || fail "the window never settled"

wait_for_x_focus "$id" || fail "the main window did not take the keyboard focus"
xdotool type --delay 20 "abc"
changed_shot "$ARTEFACTS/main_window_typed.png" "$field" "$(crop_signature "$ARTEFACTS/main_window.png" "$field")" \
  || fail "typing did not reach the old-password field"
[ "$(crop_signature "$ARTEFACTS/main_window.png" "$rest")" = "$(crop_signature "$ARTEFACTS/main_window_typed.png" "$rest")" ] \
  || fail "typing changed something other than the old-password field"

xdotool key Escape
expect_exit 0 "after Escape"
echo "1 passed, 0 failed"
