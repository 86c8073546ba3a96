#!/usr/bin/env bash
# On a real X server, bare and under a window manager (openbox): the first
# frame of each window the server shows is its finished picture. Every frame
# is read back as the server damages the screen and as each window is
# mapped: from the moment the main window is on the screen its area shows
# the whole window, never black or what lay beneath, never a window with
# some controls missing; the same holds for the Help box, and until the box
# is up the main window stays as it was, its caption active.
PROGRAM=$1
ARTEFACTS=$2
FRAME_WATCH=$3
source "$(dirname "$0")/lib.bash"
mkdir -p "$ARTEFACTS"

# The colours of the left end of the caption's top row, clear of the title.
caption_colours() { region_colours "$1" "32x1+$(( x + 4 ))+$(( y + 4 ))"; }

# first_frames LABEL [openbox]
first_frames() {
  local label=$1 frames="$WORK/frames-$1"
  start_xvfb 800x600
  [ "${2:-}" = openbox ] && start_openbox
  shot "$WORK/before.png"
  watch_frames "$frames" 6
  start_on_demo_network "$PROGRAM"
  read -r x y w h < <(geometry "$MAIN_WINDOW")
  region="${w}x${h}+${x}+${y}"
  settled_shot "$ARTEFACTS/first_frame_main_$label.png" "$region" || fail "$label: the main window never settled"
  # Help stands at client (410, 190); the box comes up over the main window,
  # which meanwhile shows the press (the button down, the caret gone).
  wait_for_x_focus "$MAIN_WINDOW" || fail "$label: the main window did not take the keyboard focus"
  xdotool mousemove $(( x + 4 + 441 )) $(( y + 24 + 209 )) click 1
  box=$(wait_for_window "^Kelvora LITE$") || fail "$label: no Help box"
  read -r bx by bw bh < <(geometry "$box")
  box_region="${bw}x${bh}+${bx}+${by}"
  settled_shot "$ARTEFACTS/first_frame_box_$label.png" "$box_region" || fail "$label: the Help box never settled"
  wait "$WATCH_PID" || true

  check_first_frame "$frames" "$region" "$(crop_signature "$WORK/before.png" "$region")" \
    "$(crop_signature "$ARTEFACTS/first_frame_main_$label.png" "$region")" "^Kelvora LITE - 2.0$"
  check_first_frame "$frames" "$box_region" "$(crop_signature "$WORK/before.png" "$box_region")" \
    "$(crop_signature "$ARTEFACTS/first_frame_box_$label.png" "$box_region")" "^Kelvora LITE$"
  active=$(caption_colours "$ARTEFACTS/first_frame_main_$label.png")
  [ "$active" = "1 srgb(0,0,128)" ] || fail "$label: the settled main window's caption is not active: $active"
  for frame in "$frames"/frame-*.ppm; do
    on_screen "^Kelvora LITE$" "$frame" && break
    on_screen "^Kelvora LITE - 2.0$" "$frame" || continue
    [ "$(caption_colours "$frame")" = "$active" ] && continue
    cp "$frame" "$ARTEFACTS/inactive_before_box_$label.ppm"
    fail "$label: the main window's caption turned inactive before the Help box was up: $frame (kept as inactive_before_box_$label.ppm)"
  done
  echo "$label: frames recorded: $(ls "$frames"/*.ppm | wc -l)"
  xdotool key Return
  xdotool key Escape
  expect_exit 0 "$label: after Return and Escape"
  [ -n "$WM_PID" ] && { kill "$WM_PID"; wait "$WM_PID" 2>/dev/null || true; WM_PID=""; }
  stop_xvfb
}

first_frames bare
first_frames openbox openbox
echo "2 passed, 0 failed"
