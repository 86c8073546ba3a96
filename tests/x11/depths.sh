#!/usr/bin/env bash
# On X screens of other depths than 24 bits (16-bit 5-6-5, 15-bit 5-5-5,
# 30-bit deep colour): the main window comes up as on a 24-bit screen, and
# so do the stars typed into Old Password, each pixel within what the
# screen's channels can hold. On an 8-bit screen, which has no true colour
# at all, the program says so and ends with status 1 instead of showing
# nothing.
PROGRAM=$1
ARTEFACTS=$2
source "$(dirname "$0")/lib.bash"
mkdir -p "$ARTEFACTS"

# window_at_depth DEPTH FILE: the main window at that depth, settled, with
# "abc" typed.
window_at_depth() {
  start_xvfb 800x600 "$1"
  start_on_demo_network "$PROGRAM"
  read -r x y w h < <(geometry "$MAIN_WINDOW")
  wait_for_x_focus "$MAIN_WINDOW" || fail "depth $1: the main window did not take the keyboard focus"
  xdotool type --delay 20 "abc"
  settled_shot "$WORK/screen.png" "${w}x${h}+${x}+${y}" || fail "depth $1: the window never settled"
  crop "$WORK/screen.png" "${w}x${h}+${x}+${y}" "$2"
  xdotool key Escape
  expect_exit 0 "depth $1"
  stop_xvfb
}

window_at_depth 24 "$ARTEFACTS/depth_24.png"
# depth and the fuzz its channels need: half a step of 5 bits is 1.6 %.
for row in "16 3%" "15 3%" "30 1%"; do
  read -r depth fuzz <<<"$row"
  window_at_depth "$depth" "$ARTEFACTS/depth_$depth.png"
  differing=$(compare -metric AE -fuzz "$fuzz" "$ARTEFACTS/depth_24.png" "$ARTEFACTS/depth_$depth.png" null: 2>&1) || true
  [ "$differing" = "0" ] || fail "depth $depth: $differing pixels differ from the 24-bit picture beyond $fuzz"
done

start_xvfb 800x600 8
export XDG_STATE_HOME="$WORK/state" XDG_CONFIG_HOME="$WORK/config" XDG_CONFIG_DIRS="$WORK/xdg"
"$PROGRAM" 2>"$WORK/stderr" &
PROGRAM_PID=$!
expect_exit 1 "depth 8"
grep -q "not true colour" "$WORK/stderr" || fail "depth 8: no reason given: $(cat "$WORK/stderr")"
echo "4 passed, 0 failed"
