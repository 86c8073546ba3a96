#!/usr/bin/env bash
# On a real X server: mouse input reaches the right control in screen
# coordinates. A press on Cancel released outside the window (the capture
# must bring the release back) chooses nothing and leaves the button
# released; a click on Cancel then ends the program.
PROGRAM=$1
ARTEFACTS=$2
source "$(dirname "$0")/lib.bash"
mkdir -p "$ARTEFACTS"

start_xvfb 800x600
start_on_demo_network "$PROGRAM"
id=$MAIN_WINDOW
read -r x y w h < <(geometry "$id")
sleep 0.5

# Cancel stands at client (320, 190), 63 x 39; the client area begins a few
# pixels in from the frame and below the caption.
cx=$(( x + 4 + 320 + 31 ))
cy=$(( y + 24 + 190 + 19 ))
button="55x31+$(( cx - 27 ))+$(( cy - 15 ))"

# The button as drawn once the window has settled: two looks alike in a row.
settled_shot "$ARTEFACTS/pointer_before.png" "$button" || true
before=$(crop_signature "$ARTEFACTS/pointer_before.png" "$button")
xdotool mousemove "$cx" "$cy" mousedown 1
changed_shot "$ARTEFACTS/pointer_pressed.png" "$button" "$before" || fail "pressing Cancel did not show it pressed"
xdotool mousemove 5 5
sleep 0.2
xdotool mouseup 1
restored_shot "$ARTEFACTS/pointer_released.png" "$button" "$before" ||
  fail "Cancel did not come back up after the release outside the window"
kill -0 "$PROGRAM_PID" 2>/dev/null || fail "a release away from Cancel ended the program"

xdotool mousemove "$cx" "$cy" click 1
expect_exit 0 "after clicking Cancel"
echo "1 passed, 0 failed"
