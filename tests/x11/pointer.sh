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
export XDG_STATE_HOME="$WORK/state"
unset NWCALLS_CONFIG
"$PROGRAM" 2>"$WORK/stderr" &
PROGRAM_PID=$!

id=$(wait_for_window "^Kelvora LITE - 2.0$") || fail "no main window; stderr: $(cat "$WORK/stderr")"
read -r x y w h < <(geometry "$id")
sleep 0.3

# Cancel stands at client (320, 190), 63 x 39; the client area begins a few
# pixels in from the frame and below the caption.
cx=$(( x + 4 + 320 + 31 ))
cy=$(( y + 24 + 190 + 19 ))
button="55x31+$(( cx - 27 ))+$(( cy - 15 ))"
crop() { convert "$1" -crop "$2" -format '%#' info: 2>/dev/null; }

import -window root "$ARTEFACTS/pointer_before.png" 2>/dev/null || true
xdotool mousemove "$cx" "$cy" mousedown 1
sleep 0.3
import -window root "$ARTEFACTS/pointer_pressed.png" 2>/dev/null || true
xdotool mousemove 5 5
sleep 0.2
xdotool mouseup 1
sleep 0.3
import -window root "$ARTEFACTS/pointer_released.png" 2>/dev/null || true

kill -0 "$PROGRAM_PID" 2>/dev/null || fail "a release away from Cancel ended the program"
[ "$(crop "$ARTEFACTS/pointer_before.png" "$button")" != "$(crop "$ARTEFACTS/pointer_pressed.png" "$button")" ] \
  || fail "pressing Cancel did not show it pressed"
[ "$(crop "$ARTEFACTS/pointer_before.png" "$button")" = "$(crop "$ARTEFACTS/pointer_released.png" "$button")" ] \
  || fail "Cancel did not come back up after the release outside the window"

xdotool mousemove "$cx" "$cy" click 1
wait_for_exit "$PROGRAM_PID"; status=$EXIT_STATUS
[ "$status" = "0" ] || fail "exit status $status after clicking Cancel; stderr: $(cat "$WORK/stderr")"
echo "1 passed, 0 failed"
