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
crop() { convert "$1" -crop "$2" -format '%#' info: 2>/dev/null; }

shot() { import -window root "$ARTEFACTS/$1.png" 2>/dev/null || true; }
# wait_for_button SAME|DIFFERENT NAME: takes screenshots NAME until the
# button area is (or is no longer) as it was before, within 10 seconds.
wait_for_button() {
  for _ in $(seq 50); do
    shot "$2"
    local now
    now=$(crop "$ARTEFACTS/$2.png" "$button")
    if [ "$1" = SAME ] && [ "$now" = "$before" ]; then return 0; fi
    if [ "$1" = DIFFERENT ] && [ "$now" != "$before" ]; then return 0; fi
    sleep 0.2
  done
  return 1
}

# The button as drawn once the window has settled: two looks alike in a row.
before=""
for _ in $(seq 50); do
  shot pointer_before
  now=$(crop "$ARTEFACTS/pointer_before.png" "$button")
  [ -n "$before" ] && [ "$now" = "$before" ] && break
  before=$now
  sleep 0.1
done
xdotool mousemove "$cx" "$cy" mousedown 1
wait_for_button DIFFERENT pointer_pressed || fail "pressing Cancel did not show it pressed"
xdotool mousemove 5 5
sleep 0.2
xdotool mouseup 1
wait_for_button SAME pointer_released || fail "Cancel did not come back up after the release outside the window"
kill -0 "$PROGRAM_PID" 2>/dev/null || fail "a release away from Cancel ended the program"

xdotool mousemove "$cx" "$cy" click 1
wait_for_exit "$PROGRAM_PID"; status=$EXIT_STATUS
[ "$status" = "0" ] || fail "exit status $status after clicking Cancel; stderr: $(cat "$WORK/stderr")"
echo "1 passed, 0 failed"
