# Shared by the tests on a real Wayland compositor: weston's X11 backend on
# a private Xvfb, so that a test types with xdotool and looks with import
# while the program is given only WAYLAND_DISPLAY. Each test has its own
# XDG_RUNTIME_DIR and stops weston by its PID.
source "$(dirname "${BASH_SOURCE[0]}")/../x11/lib.bash"

WESTON_PID=""
stop_at_exit WESTON_PID
PICTURES="$(dirname "${BASH_SOURCE[0]}")/../../resources"

# The colour of an active window's frame and caption: where it is, the
# program's active window is.
ACTIVE_FRAME='#000080'

# start_weston [WESTON-OPTION...]: Xvfb (1024 x 768, or WESTON_SCREEN),
# then weston filling 900 x 700 of it with a plain background and no panel
# (with WESTON_DEFAULTS=1: no weston.ini at all, weston as it comes, its
# panel, animations and all), with those options too; exports
# XDG_RUNTIME_DIR and WAYLAND_DISPLAY.
start_weston() {
  SCREEN_SIZE=${WESTON_SCREEN:-1024x768}
  start_xvfb "$SCREEN_SIZE"
  export XDG_RUNTIME_DIR="$WORK/runtime"
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
  cat >"$WORK/weston.ini" <<'INI'
[core]
idle-time=0
[shell]
background-color=0xff303030
panel-position=none
locking=false
animation=none
close-animation=none
focus-animation=none
startup-animation=none
[input-method]
path=
INI
  local config=--config="$WORK/weston.ini"
  [ "${WESTON_DEFAULTS:-}" = 1 ] && config=--no-config
  weston "$config" --backend=x11-backend.so --use-pixman --socket=wayland-test \
    --width=900 --height=700 "$@" >"$WORK/weston.log" 2>&1 &
  WESTON_PID=$!
  wait_until 10 "weston's socket and window" weston_up || true
  [ -S "$XDG_RUNTIME_DIR/wayland-test" ] || fail "weston did not start: $(cat "$WORK/weston.log")"
  export WAYLAND_DISPLAY=wayland-test
  # Keys go where the pointer is on a bare X server: into weston's window.
  xdotool mousemove 890 690
}

# weston_up: whether weston's socket and its window are there. (The window
# has only _NET_WM_NAME, which xdotool's --name does not read: it is found
# by its class.)
weston_up() { [ -S "$XDG_RUNTIME_DIR/wayland-test" ] && xdotool search --class "Weston Compositor" >/dev/null 2>&1; }

# pointer_to X Y: moves the pointer there by way of the screen outside
# weston's window (near the screen's far corner): weston's X11 backend takes
# up the pointer afresh only as it enters its window, and a window mapped
# since is not under it until then.
pointer_to() {
  xdotool mousemove $(( ${SCREEN_SIZE%x*} - 8 )) $(( ${SCREEN_SIZE#*x} - 6 ))
  sleep 0.1
  xdotool mousemove "$1" "$2"
  sleep 0.1
}

# run_on_wayland COMMAND...: runs it with no X display, on the compositor.
run_on_wayland() { env -u DISPLAY -u SDL_VIDEODRIVER "$@"; }

# launch_on_wayland PROGRAM: starts it on the demo network with a state
# folder of its own and no X display, in the background; sets PROGRAM_PID.
launch_on_wayland() {
  export XDG_STATE_HOME="$WORK/state"
  unset NWCALLS_CONFIG
  run_on_wayland "$1" 2>"$WORK/stderr" &
  PROGRAM_PID=$!
}

# check_pictures SHOT X Y SCALE: the three pictures of the main window whose
# outer rectangle starts at X Y in SHOT (at client (230, 190), (320, 190),
# (410, 190), the client area 4 in and 24 down) are those of the resources,
# each pixel a SCALE x SCALE block.
check_pictures() {
  local i=0 picture errors
  for picture in chg don hlp; do
    crop "$1" "$(( 63 * $4 ))x$(( 39 * $4 ))+$(( $2 + $4 * (4 + 230 + 90 * i) ))+$(( $3 + $4 * (24 + 190) ))" \
      "$WORK/button.png"
    convert "$PICTURES/$picture.bmp" -sample "$(( 100 * $4 ))%" "$WORK/expected.png"
    errors=$(compare -metric AE "$WORK/button.png" "$WORK/expected.png" null: 2>&1 || true)
    [ "$errors" = 0 ] || fail "the $picture picture at scale $4 differs in $errors pixels"
    i=$(( i + 1 ))
  done
}

# program_process PID PROGRAM: the process of PROGRAM that is PID or one of
# its children (a command started in the background through
# run_on_wayland runs in a subshell of its own).
program_process() {
  local want pid
  want=$(realpath "$2")
  for pid in "$1" $(pgrep -P "$1"); do
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$want" ] && { echo "$pid"; return 0; }
  done
  return 1
}

# active_window_box FILE: "W H X Y" of the active window's outer rectangle
# in a screenshot, found by its frame colour (inside the frame's one black
# outer line); empty when there is none.
active_window_box() {
  local w h x y
  read -r w h x y <<<"$(convert "$1" -fill black +opaque "$ACTIVE_FRAME" -trim -format '%w %h %X %Y' info: 2>/dev/null | tr -d '+')"
  [ -n "${y:-}" ] && echo "$(( w + 2 )) $(( h + 2 )) $(( x - 1 )) $(( y - 1 ))"
}

# wait_for_active_window W H: screenshots until an active window of that
# size shows, every 0.2 s for 20 s of waiting; prints its "X Y" and keeps
# the shot as $WORK/active.png.
wait_for_active_window() { wait_until --every 0.2 20 "an active window of $1 x $2" active_window_of "$1" "$2"; }
active_window_of() {
  local w h x y
  shot "$WORK/active.png" || true
  read -r w h x y < <(active_window_box "$WORK/active.png") || true
  [ "${w:-} ${h:-}" = "$1 $2" ] && echo "$x $y"
}

# wait_for_box: screenshots until the active window is one other than the
# 500 x 275 main window (a box), every 0.2 s for 20 s of waiting; prints its
# "W H X Y" and keeps the shot as $WORK/box.png.
wait_for_box() { wait_until --every 0.2 20 "a box" active_box; }
active_box() {
  local w h x y
  shot "$WORK/box.png" || true
  read -r w h x y < <(active_window_box "$WORK/box.png") || true
  [ -n "${w:-}" ] && [ "$w $h" != "500 275" ] && echo "$w $h $x $y"
}
