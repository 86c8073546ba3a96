#!/usr/bin/env bash
# On a bare X server (no window manager, nobody focusing anything by hand),
# then under a window manager (openbox with its defaults): after each box
# that does not end the program closes, the X keyboard focus is back in the
# main window and typed keys reach the field the program's focus is in.
# Cases: the retype-mismatch box closed with Return (New
# Password), Help closed with Return (Old Password), the report closed with
# Try Again (Old Password), "You must select a user !" (the main window).
PROGRAM=$1
ARTEFACTS=$2
source "$(dirname "$0")/lib.bash"
mkdir -p "$ARTEFACTS"

start_xvfb 800x600
# Client positions of the fields and of Help and Change, 120 x 30 and 63 x 39.
OLD_FIELD=10 NEW_FIELD=50
HELP_X=410 CHANGE_X=230 BUTTON_Y=190

# field_region Y: the field at client (350, Y) on the screen.
field_region() { echo "110x20+$(( MAIN_X + 4 + 355 ))+$(( MAIN_Y + 24 + $1 + 5 ))"; }
click_client() { xdotool mousemove $(( MAIN_X + 4 + $1 )) $(( MAIN_Y + 24 + $2 )) click 1; }

# run_case NAME FIELD-Y|none OPEN-KEYS...: starts the program (on the demo
# network, or as the function START names does), waits for it to take the
# keyboard focus, opens the box (keys, or "click:X" for a click at client
# (X, BUTTON_Y + 19)), closes it with the keys after "--", then types and
# checks that the field at FIELD-Y shows it.
run_case() {
  local name=$1 field=$2; shift 2
  rm -rf "$WORK/state"
  "${START:-start_on_demo_network}" "$PROGRAM"
  read -r MAIN_X MAIN_Y _ _ < <(geometry "$MAIN_WINDOW")
  wait_for_x_focus "$MAIN_WINDOW" || fail "$name: the main window did not take the keyboard focus"
  while [ "$1" != "--" ]; do
    case $1 in
      click:*) click_client $(( ${1#click:} + 31 )) $(( BUTTON_Y + 19 )) ;;
      type:*) xdotool type --delay 20 "${1#type:}" ;;
      *) xdotool key "$1" ;;
    esac
    shift
  done
  shift
  local box
  box=$(wait_for_window "^Kelvora LITE$") || fail "$name: no box came up"
  wait_for_x_focus "$box" || fail "$name: the box did not take the keyboard focus"
  xdotool key "$@"
  wait_until 10 "the box to close" no_window_named "^Kelvora LITE$" || true
  wait_for_x_focus "$MAIN_WINDOW" || fail "$name: the X keyboard focus did not come back to the main window (it is on $(xdotool getwindowfocus))"
  if [ "$field" != none ]; then
    local region before
    region=$(field_region "$field")
    settled_shot "$WORK/before.png" "$region" || true
    before=$(crop_signature "$WORK/before.png" "$region")
    xdotool type --delay 20 "xyz"
    changed_shot "$ARTEFACTS/focus_$name.png" "$region" "$before" || fail "$name: typing did not reach the field"
  fi
  kill "$PROGRAM_PID"; wait "$PROGRAM_PID" 2>/dev/null || true; PROGRAM_PID=""
  echo "ok: $name"
}

# The four cases, their names after DESKTOP.
run_cases() {
  local desktop=$1
  run_case "${desktop}_retype_mismatch" $NEW_FIELD type:demo Tab type:aaa Tab type:bbb Return -- Return
  run_case "${desktop}_help" $OLD_FIELD click:$HELP_X -- Return
  run_case "${desktop}_try_again" $OLD_FIELD type:demo Tab type:new Tab type:new Return -- Tab Return
  START=start_without_user run_case "${desktop}_no_user" none click:$CHANGE_X -- Return
}

# No user logged in: the box about it closes and the window has the focus.
cat >"$WORK/nouser.toml" <<'TOML'
[workstation]
home = "FS1"
attachments = [{ server = "FS1" }]

[[servers]]
name = "FS1"
bindery = ["FS1"]
TOML
start_without_user() {
  export XDG_STATE_HOME="$WORK/state"
  NWCALLS_CONFIG="$WORK/nouser.toml" start_program "$1"
}

run_cases bare
start_openbox
run_cases openbox
echo "8 passed, 0 failed"
