#!/usr/bin/env bash
# On a real X server: the three picture buttons show the committed pictures
# pixel for pixel, at their places in the main window, through the focus
# faces (Shift+Tab onto Cancel, then onto Change) and the pressed pictures
# (the mouse held down on Change, then on Help, each released away from the
# window so that nothing is chosen).
PROGRAM=$1
ARTEFACTS=$2
source "$(dirname "$0")/lib.bash"
mkdir -p "$ARTEFACTS"

PICTURES="$(dirname "$0")/../../resources"
# Client positions of ChangeButton, DoneButton and HelpButton; 63 x 39 each.
BUTTON_X=(230 320 410)
BUTTON_Y=190
BUTTON_SIZE=63x39

start_xvfb 800x600
start_on_demo_network "$PROGRAM"
main=$MAIN_WINDOW
read -r win_x win_y _ _ < <(geometry "$main")

# area_error SHOT X Y PICTURE: how many pixels of the 63 x 39 block of SHOT
# at screen (X, Y) differ from PICTURE.
area_error() {
  crop "$1" "$BUTTON_SIZE+$2+$3" "$WORK/area.png"
  compare -metric AE "$WORK/area.png" "$PICTURES/$4.bmp" null: 2>&1 || true
}

# The client area starts inside the frame and below the caption. Its origin
# is where the Change picture sits exactly, searched for a little way right
# of and below the window's outer corner, once the window has been painted.
find_client_origin() {
  wait_until 5 "the Change picture" client_origin_shown && return 0
  cp "$WORK/start.png" "$ARTEFACTS/button_pictures_start.png" 2>/dev/null || true
  return 1
}
# client_origin_shown: prints the client area's origin once the Change
# picture shows in a screenshot.
client_origin_shown() {
  local region="$(( 63 + 12 ))x$(( 39 + 40 ))+$(( win_x + 230 ))+$(( win_y + 190 ))" result
  shot "$WORK/start.png" && crop "$WORK/start.png" "$region" "$WORK/region.png" || return 1
  result=$(compare -metric AE -subimage-search "$WORK/region.png" "$PICTURES/chg.bmp" null: 2>&1 || true)
  [[ "$result" =~ ^0\ @\ ([0-9]+),([0-9]+)$ ]] || return 1
  echo "$(( win_x + BASH_REMATCH[1] )) $(( win_y + BASH_REMATCH[2] ))"
}
read -r client_x client_y < <(find_client_origin) \
  || fail "the Change picture is nowhere near client (230, 190); best match: $(compare -metric AE -subimage-search "$WORK/region.png" "$PICTURES/chg.bmp" null: 2>&1)"
# The dialog frame is a few pixels wide and the caption about 20 high.
frame=$(( client_x - win_x )) caption=$(( client_y - win_y ))
[ "$frame" -ge 1 ] && [ "$frame" -le 8 ] && [ "$caption" -ge 15 ] && [ "$caption" -le 35 ] \
  || fail "client area at ($frame, $caption) from the window's corner"

# expect STEP CHANGE DONE HELP: polls until the three buttons show those
# pictures; the last screenshot is kept as STEP's artefact.
expect() {
  local step=$1
  shift
  ERRORS=""
  wait_until 5 "$step" buttons_show "$ARTEFACTS/button_pictures_$step.png" "$@" ||
    fail "$step: expected Change=$1 Cancel=$2 Help=$3; differing pixels: $ERRORS"
}
# buttons_show SHOT CHANGE DONE HELP: whether a screenshot into SHOT shows
# the three pictures; sets ERRORS to the pixels differing in each.
buttons_show() {
  local file=$1 i
  shift
  shot "$file" || return 1
  ERRORS=""
  for i in 0 1 2; do
    ERRORS+="$(area_error "$file" $(( client_x + BUTTON_X[i] )) $(( client_y + BUTTON_Y )) "${@:i+1:1}") "
  done
  [ "$ERRORS" = "0 0 0 " ]
}

# press BUTTON-INDEX: holds the left mouse button down in the button's middle.
press() {
  xdotool mousemove $(( client_x + BUTTON_X[$1] + 31 )) $(( client_y + BUTTON_Y + 19 )) mousedown 1
}
# release_away: lets go with the pointer off the window, choosing nothing.
release_away() { xdotool mousemove 5 5 mouseup 1; }

# The focus starts in the old-password field: every button shows its
# normal picture.
expect start chg don hlp
wait_for_x_focus "$main" || fail "the main window did not take the keyboard focus"
xdotool key shift+Tab
expect cancel_focused chg don2 hlp
xdotool key shift+Tab
expect change_focused chg2 don hlp
press 0
expect change_pressed chg1 don hlp
release_away
expect change_released chg2 don hlp
press 2
expect help_pressed chg2 don hlp1
release_away
expect help_released chg2 don hlp

kill -0 "$PROGRAM_PID" 2>/dev/null || fail "a release away from the buttons ended the program"
wait_for_x_focus "$main" || fail "the main window lost the keyboard focus"
xdotool key Escape
expect_exit 0 "after Escape"
echo "1 passed, 0 failed"
