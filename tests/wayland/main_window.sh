#!/usr/bin/env bash
# On a real Wayland compositor, with only WAYLAND_DISPLAY given: the main
# window appears with its pictures, without the program ever having loaded
# an EGL or GL library (it presents through shared memory), a drag on its
# caption moves it, and a change on the demo network works by keys: the
# report comes up, Return ends the program with status 0, and the new
# password is stored.
PROGRAM=$1
ARTEFACTS=$2
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/../x11/hashes.bash"
mkdir -p "$ARTEFACTS"

start_weston
launch_on_wayland "$PROGRAM"
read -r x y < <(wait_for_active_window 500 275) || {
  cp "$WORK/active.png" "$ARTEFACTS/wayland_no_window.png" 2>/dev/null
  fail "no main window on the compositor; stderr: $(cat "$WORK/stderr")"
}
cp "$WORK/active.png" "$ARTEFACTS/wayland_main_window.png"

# No object of the GL or Vulkan stack in the process (libgbm and
# libwayland-egl are SDL's own dependencies, on X as well).
pid=$(program_process "$PROGRAM_PID" "$PROGRAM") || fail "the program's process is not to be found"
gl=$(awk '{print $6}' "/proc/$pid/maps" | grep -E 'libEGL|libGL|libglapi|mesa|/dri/|libvulkan' | sort -u || true)
[ -z "$gl" ] || fail "the program loaded the GL or Vulkan stack on Wayland: $gl"

check_pictures "$WORK/active.png" "$x" "$y" 1

# Drag the caption 120 right and 60 down.
pointer_to $(( x + 250 )) $(( y + 10 ))
xdotool mousedown 1
for step in 1 2 3 4 5 6; do xdotool mousemove $(( x + 250 + 20 * step )) $(( y + 10 + 10 * step )); sleep 0.05; done
xdotool mouseup 1
# moved_to X Y: whether the active window, 500 x 275, now stands there;
# sets MOVED to where it stands.
moved_to() {
  shot "$WORK/moved.png" || true
  MOVED=$(active_window_box "$WORK/moved.png" || true)
  [ "$MOVED" = "500 275 $1 $2" ]
}
moved=yes
wait_until 5 "the window to move" moved_to $(( x + 120 )) $(( y + 60 )) || moved=""
cp "$WORK/moved.png" "$ARTEFACTS/wayland_moved.png"
[ -n "$moved" ] || fail "the caption drag did not move the window to $(( x + 120 )) $(( y + 60 )): now $MOVED"
x=$(( x + 120 )) y=$(( y + 60 ))

xdotool type --delay 20 "demo"; xdotool key Tab
xdotool type --delay 20 "newpass1"; xdotool key Tab
xdotool type --delay 20 "newpass1"; xdotool key Return
# The report is the active window now: another size, frame still navy.
wait_for_box >/dev/null || fail "no report after the change; stderr: $(cat "$WORK/stderr")"
cp "$WORK/box.png" "$ARTEFACTS/wayland_report.png"
xdotool key Return
expect_exit 0 "after OK"
matches NEWPASS1 "$(hash_on KELVORA_FS1)" || fail "the home server does not hold the new password"
echo "1 passed, 0 failed"
