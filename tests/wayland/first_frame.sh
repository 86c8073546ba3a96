#!/usr/bin/env bash
# On a real Wayland compositor: the first frame the compositor shows of the
# main window, and of the Help box, is its finished picture, and no picture
# is attached to a window before its first configure is acknowledged (as
# the protocol log of the client shows). Every frame weston puts on its X
# output is recorded as the X server damages it.
PROGRAM=$1
ARTEFACTS=$2
FRAME_WATCH=$3
source "$(dirname "$0")/lib.bash"
mkdir -p "$ARTEFACTS"

start_weston
sleep 0.5
shot "$WORK/before.png"
watch_frames "$WORK/frames" 8
WAYLAND_DEBUG=client launch_on_wayland "$PROGRAM"
read -r x y < <(wait_for_active_window 500 275) || fail "no main window; stderr: $(tail -n 20 "$WORK/stderr")"
region="500x275+$x+$y"
settled_shot "$ARTEFACTS/wayland_first_frame_main.png" "$region" || fail "the main window never settled"
# Help: client (410, 190), 63 x 39.
pointer_to $(( x + 4 + 441 )) $(( y + 24 + 209 ))
xdotool click 1
read -r bw bh bx by < <(wait_for_box) || fail "no Help box"
box_region="${bw}x${bh}+${bx}+${by}"
settled_shot "$ARTEFACTS/wayland_first_frame_box.png" "$box_region" || fail "the Help box never settled"
wait "$WATCH_PID" || true

check_first_frame "$WORK/frames" "$region" "$(crop_signature "$WORK/before.png" "$region")" \
  "$(crop_signature "$ARTEFACTS/wayland_first_frame_main.png" "$region")"
# Frames before the box came show the main window changing as the pointer
# and the Help button move; a frame shows the box once the top line inside
# its black outline is all frame colour, and the first such is finished.
box_line="$(( bw - 2 ))x1+$(( bx + 1 ))+$(( by + 1 ))"
final_box=$(crop_signature "$ARTEFACTS/wayland_first_frame_box.png" "$box_region")
for frame in "$WORK"/frames/frame-*.ppm; do
  line=$(region_colours "$frame" "$box_line")
  [ "$line" = "1 srgb(0,0,128)" ] || continue
  [ "$(crop_signature "$frame" "$box_region")" = "$final_box" ] && break
  cp "$frame" "$ARTEFACTS/unfinished_box.ppm"
  fail "the first frame of the Help box showed it unfinished: $frame (kept as unfinished_box.ppm)"
done
echo "frames recorded: $(ls "$WORK"/frames | wc -l)"
# Closing the box hands the keyboard back to the main window: Escape ends
# the program.
xdotool key Return
wait_for_active_window 500 275 >/dev/null || fail "the main window did not become active again"
xdotool key Escape
expect_exit 0 "after Escape"
# Each wl_surface given a window role (get_xdg_surface) must see its
# xdg_surface's ack_configure before a buffer is attached to it.
early=$(awk '
  match($0, /xdg_surface@[0-9]+, wl_surface@[0-9]+/) {
    split(substr($0, RSTART, RLENGTH), ids, ", "); role[ids[1]] = ids[2]; acked[ids[2]] = 0; windows[ids[2]] = 1 }
  match($0, /xdg_surface@[0-9]+\.ack_configure/) { x = substr($0, RSTART, RLENGTH); sub(/\..*/, "", x); acked[role[x]] = 1 }
  match($0, /wl_surface@[0-9]+\.attach\(wl_buffer/) { s = substr($0, RSTART, RLENGTH); sub(/\..*/, "", s)
    if (s in windows && !acked[s]) print }' "$WORK/stderr")
grep -q "ack_configure" "$WORK/stderr" || fail "no protocol log of the client"
[ -z "$early" ] || fail "a buffer was attached before the first configure was acknowledged: $early"
echo "1 passed, 0 failed"
