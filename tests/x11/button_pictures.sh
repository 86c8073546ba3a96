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

shot() { import -window root "$1" 2>/dev/null; }

# area_error SHOT X Y PICTURE: how many pixels of the 63 x 39 block of SHOT
# at screen (X, Y) differ from PICTURE.
area_error() {
  convert "$1" -crop "$BUTTON_SIZE+$2+$3" +repage "$WORK/area.png"
  compare -metric AE "$WORK/area.png" "$PICTURES/$4.bmp" null: 2>&1 || true
}

# The client area starts inside the frame and below the caption. Its origin
# is where the Change picture sits exactly, searched for a little way right
# of and below the window's outer corner, once the window has been painted.
find_client_origin() {
  local region="$(( 63 + 12 ))x$(( 39 + 40 ))+$(( win_x + 230 ))+$(( win_y + 190 ))"
  local result
  for _ in $(seq 50); do
    if shot "$WORK/start.png" && convert "$WORK/start.png" -crop "$region" +repage "$WORK/region.png"; then
      result=$(compare -metric AE -subimage-search "$WORK/region.png" "$PICTURES/chg.bmp" null: 2>&1 || true)
      if [[ "$result" =~ ^0\ @\ ([0-9]+),([0-9]+)$ ]]; then
        echo "$(( win_x + BASH_REMATCH[1] )) $(( win_y + BASH_REMATCH[2] ))"
        return 0
      fi
    fi
    sleep 0.1
  done
  cp "$WORK/start.png" "$ARTEFACTS/button_pictures_start.png" 2>/dev/null || true
  return 1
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
  local step=$1 file="$ARTEFACTS/button_pictures_$1.png" errors
  shift
  for _ in $(seq 50); do
    shot "$file" || { sleep 0.1; continue; }
    errors=""
    for i in 0 1 2; do
      errors+="$(area_error "$file" $(( client_x + BUTTON_X[i] )) $(( client_y + BUTTON_Y )) "${@:i+1:1}") "
    done
    [ "$errors" = "0 0 0 " ] && return 0
    sleep 0.1
  done
  fail "$step: expected Change=$1 Cancel=$2 Help=$3; differing pixels: $errors"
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
wait_for_exit "$PROGRAM_PID"; status=$EXIT_STATUS
[ "$status" = "0" ] || fail "exit status $status after Escape; stderr: $(cat "$WORK/stderr")"
echo "1 passed, 0 failed"
