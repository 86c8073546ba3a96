#!/usr/bin/env bash
# On a real X server: the first frame of each window the server shows is
# its finished picture. Every frame is read back as the server damages the
# screen: once the main window is on the screen its area shows the bare
# screen or the whole window, never black, never a window with some
# controls missing; the same holds for the Help box, and until the box is
# up the main window stays as it was, its caption active.
PROGRAM=$1
ARTEFACTS=$2
FRAME_WATCH=$3
source "$(dirname "$0")/lib.bash"
mkdir -p "$ARTEFACTS"

start_xvfb 800x600
import -window root "$WORK/before.png"
watch_frames "$WORK/frames" 6
start_on_demo_network "$PROGRAM"
read -r x y w h < <(geometry "$MAIN_WINDOW")
region="${w}x${h}+${x}+${y}"
settled_shot "$ARTEFACTS/first_frame_main.png" "$region" || fail "the main window never settled"
# Help stands at client (410, 190); the box comes up over the main window,
# which meanwhile shows the press (the button down, the caret gone).
wait_for_x_focus "$MAIN_WINDOW" || fail "the main window did not take the keyboard focus"
xdotool mousemove $(( x + 4 + 441 )) $(( y + 24 + 209 )) click 1
box=$(wait_for_window "^Kelvora LITE$") || fail "no Help box"
read -r bx by bw bh < <(geometry "$box")
box_region="${bw}x${bh}+${bx}+${by}"
settled_shot "$ARTEFACTS/first_frame_box.png" "$box_region" || fail "the Help box never settled"
wait "$WATCH_PID" || true

check_first_frame "$WORK/frames" "$region" "$(crop_signature "$WORK/before.png" "$region")" \
  "$(crop_signature "$ARTEFACTS/first_frame_main.png" "$region")" "^Kelvora LITE - 2.0$"
check_first_frame "$WORK/frames" "$box_region" "$(crop_signature "$WORK/before.png" "$box_region")" \
  "$(crop_signature "$ARTEFACTS/first_frame_box.png" "$box_region")" "^Kelvora LITE$"
# The colours of the left end of the caption's top row, clear of the title.
caption_colours() {
  convert "$1" -crop "32x1+$(( x + 4 ))+$(( y + 4 ))" +repage -unique-colors -format '%k %[pixel:p{0,0}]' info:
}
active=$(caption_colours "$ARTEFACTS/first_frame_main.png")
[ "$active" = "1 srgb(0,0,128)" ] || fail "the settled main window's caption is not active: $active"
for frame in "$WORK"/frames/frame-*.ppm; do
  on_screen "^Kelvora LITE$" "$frame" && break
  on_screen "^Kelvora LITE - 2.0$" "$frame" || continue
  [ "$(caption_colours "$frame")" = "$active" ] && continue
  cp "$frame" "$ARTEFACTS/inactive_before_box.ppm"
  fail "the main window's caption turned inactive before the Help box was up: $frame (kept as inactive_before_box.ppm)"
done
echo "frames recorded: $(ls "$WORK"/frames/*.ppm | wc -l)"
xdotool key Return
xdotool key Escape
wait_for_exit "$PROGRAM_PID"; status=$EXIT_STATUS
[ "$status" = "0" ] || fail "exit status $status; stderr: $(cat "$WORK/stderr")"
echo "1 passed, 0 failed"
