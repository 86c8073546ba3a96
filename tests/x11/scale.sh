#!/usr/bin/env bash
# On a real X server: KELVORA_SCALE=2 on a 1600 x 1200 screen shows the
# main window 1000 x 550, where the window stands at scale 1 on an 800 x 600
# screen, each pixel of the scale-1 picture a 2 x 2 block; a click lands on
# the control under it (Cancel ends the program); a part of it that another
# window covered is drawn again as it was. Without KELVORA_SCALE the
# desktop's own scale counts.
PROGRAM=$1
ARTEFACTS=$2
source "$(dirname "$0")/lib.bash"
mkdir -p "$ARTEFACTS"

start_xvfb 800x600
start_on_demo_network "$PROGRAM"
read -r x y w h < <(geometry "$MAIN_WINDOW")
settled_shot "$WORK/scale1.png" "${w}x${h}+${x}+${y}" || fail "the window never settled at scale 1"
crop "$WORK/scale1.png" "${w}x${h}+${x}+${y}" "$ARTEFACTS/scale1_window.png"
kill "$PROGRAM_PID"; wait "$PROGRAM_PID" 2>/dev/null || true; PROGRAM_PID=""
stop_xvfb

start_xvfb 1600x1200
KELVORA_SCALE=2 start_on_demo_network "$PROGRAM"
read -r x2 y2 w2 h2 < <(geometry "$MAIN_WINDOW")
[ "$x2 $y2 $w2 $h2" = "$(( 2 * x )) $(( 2 * y )) 1000 550" ] || fail "outer rectangle at scale 2 is $x2 $y2 $w2 $h2"
settled_shot "$WORK/scale2.png" "${w2}x${h2}+${x2}+${y2}" || fail "the window never settled at scale 2"
crop "$WORK/scale2.png" "${w2}x${h2}+${x2}+${y2}" "$ARTEFACTS/scale2_window.png"
convert "$ARTEFACTS/scale1_window.png" -sample 200% "$WORK/expected.png"
errors=$(compare -metric AE "$WORK/expected.png" "$ARTEFACTS/scale2_window.png" null: 2>&1 || true)
[ "$errors" = "0" ] || fail "$errors pixels of the scale-2 window are not 2 x 2 blocks of the scale-1 picture"
cover "300x200+$(( x2 + 100 ))+$(( y2 + 100 ))"
uncover
settled_shot "$WORK/uncovered.png" "${w2}x${h2}+${x2}+${y2}" || fail "the window never settled once uncovered"
crop "$WORK/uncovered.png" "${w2}x${h2}+${x2}+${y2}" "$ARTEFACTS/scale2_uncovered.png"
errors=$(compare -metric AE "$ARTEFACTS/scale2_window.png" "$ARTEFACTS/scale2_uncovered.png" null: 2>&1 || true)
[ "$errors" = "0" ] || fail "$errors pixels of the uncovered scale-2 window differ from before"

# Cancel stands at client (320, 190), 63 x 39, the client area 4 in and 24 down.
wait_for_x_focus "$MAIN_WINDOW" || fail "the main window did not take the keyboard focus"
xdotool mousemove $(( x2 + 2 * (4 + 320 + 31) )) $(( y2 + 2 * (24 + 190 + 19) )) click 1
expect_exit 0 "a click on Cancel at scale 2"

# Where the scale comes from: KELVORA_SCALE first, then GDK_SCALE, then the
# X resources' Xft.dpi / 96 rounded down.
expect_size() {
  local label=$1 size=$2; shift 2
  env "$@" "$PROGRAM" 2>"$WORK/stderr" &
  PROGRAM_PID=$!
  local id
  id=$(wait_for_window "^Kelvora LITE - 2.0$") || fail "$label: no main window; stderr: $(cat "$WORK/stderr")"
  read -r _ _ sw sh < <(geometry "$id")
  [ "$sw x $sh" = "$size" ] || fail "$label: the window is $sw x $sh, not $size"
  kill "$PROGRAM_PID"; wait "$PROGRAM_PID" 2>/dev/null || true; PROGRAM_PID=""
}
expect_size "GDK_SCALE=2" "1000 x 550" GDK_SCALE=2
expect_size "no scale asked" "500 x 275"
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	200"
expect_size "Xft.dpi 200" "1000 x 550"
expect_size "KELVORA_SCALE=1 over Xft.dpi 200" "500 x 275" KELVORA_SCALE=1
expect_size "GDK_SCALE=3 over Xft.dpi 200" "1500 x 825" GDK_SCALE=3
echo "6 passed, 0 failed"
