#!/usr/bin/env bash
# On a real X server: a pointer wandering over the idle main window, across
# its list, fields and buttons, changes nothing on the screen: the server
# shows no new frame while it moves and the window looks as before. A click
# afterwards still reaches the control under the pointer.
PROGRAM=$1
ARTEFACTS=$2
FRAME_WATCH=$3
source "$(dirname "$0")/lib.bash"
mkdir -p "$ARTEFACTS"

start_xvfb 800x600
start_on_demo_network "$PROGRAM"
read -r x y w h < <(geometry "$MAIN_WINDOW")
region="${w}x${h}+${x}+${y}"
settled_shot "$WORK/before.png" "$region" || fail "the main window never settled"
before=$(crop_signature "$WORK/before.png" "$region")

watch_frames "$WORK/frames" 3
# Client points: the list, Old Password, a label, Change, Cancel, Help, the
# background; the client area begins a few pixels in and below the caption.
for round in 1 2 3; do
  for point in "70 100" "410 25" "260 105" "261 209" "351 209" "441 209" "200 250"; do
    read -r cx cy <<<"$point"
    xdotool mousemove $(( x + 4 + cx + round )) $(( y + 24 + cy ))
  done
done
wait "$WATCH_PID" || true
frames=$(ls "$WORK/frames" | wc -l)
[ "$frames" = 0 ] || fail "moving the pointer showed $frames new frames"
shot "$WORK/after.png"
[ "$(crop_signature "$WORK/after.png" "$region")" = "$before" ] || fail "moving the pointer changed the window"

# Help, at client (410, 190), opens its box.
xdotool mousemove $(( x + 4 + 441 )) $(( y + 24 + 209 )) click 1
wait_for_window "^Kelvora LITE$" >/dev/null || fail "a click on Help after the moves opened nothing"
echo "1 passed, 0 failed"
