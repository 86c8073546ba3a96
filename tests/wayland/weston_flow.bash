# The whole program by keys on weston (flow.bash), with xdotool typing into
# weston's window on its private Xvfb and import looking at it; weston as
# the tests configure it, or as it comes (WESTON_DEFAULTS=1). The clipboard
# is set by wl-copy before the program starts.
source "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
source "$(dirname "${BASH_SOURCE[0]}")/flow.bash"

NEW_SECOND=longpass9
NEW_SECOND_KEYS=type_second
STATE_HOME="$WORK/state"
MAIN_XY=""

type_text() { xdotool type --delay 20 "$1"; }
press() { xdotool key --delay 20 "$@"; }
paste() { xdotool key ctrl+v; }
type_second() { type_text "$NEW_SECOND"; }
wait_main() { MAIN_XY=$(wait_for_active_window 500 275); }
wait_box() { wait_for_box >/dev/null; }
# Help: client (410, 190), 63 x 39; the client area 4 in and 24 down.
click_help() {
  local x y
  read -r x y <<<"$MAIN_XY"
  pointer_to $(( x + 4 + 441 )) $(( y + 24 + 209 ))
  xdotool click 1
}

clipboard_holds() { [ "$(env -u DISPLAY wl-paste --no-newline 2>/dev/null)" = "$1" ]; }

# weston_flow_test LABEL: the test, on a weston started by the caller.
weston_flow_test() {
  env -u DISPLAY wl-copy --foreground -- "$NEW_SECOND" >/dev/null 2>&1 &
  CLIPBOARD_PID=$!
  stop_at_exit CLIPBOARD_PID
  wait_until 5 "wl-copy to hold the clipboard" clipboard_holds "$NEW_SECOND" || true
  WAYLAND_DEBUG=client launch_on_wayland "$PROGRAM"
  run_full_flow
  shot "$ARTEFACTS/$1_end.png" || true
  check_passwords
  check_boxes_are_children 5
}
