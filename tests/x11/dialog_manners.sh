#!/usr/bin/env bash
# Under a window manager (openbox): the caption moves the main window, and a
# box is the main window's dialog. The Help box is transient for the main
# window, of the dialog type, has no task-list entry of its own and is not
# kept above other applications; shown and closed 50 times it comes up each
# time at the same place and size with the same picture, and the main
# window gets the keyboard focus back. The window manager is told that the
# box is modal (_NET_WM_STATE_MODAL), as the program treats it.
PROGRAM=$1
ARTEFACTS=$2
source "$(dirname "$0")/lib.bash"
mkdir -p "$ARTEFACTS"
ROUNDS=50

start_xvfb 800x600
start_openbox
start_on_demo_network "$PROGRAM"
main=$MAIN_WINDOW
read -r x y _ _ < <(geometry "$main")
wait_for_x_focus "$main" || fail "the main window did not get the keyboard focus"
main_hex=$(printf '0x%x' "$main")

# A drag on the caption is the window manager's: the window moves with the
# pointer, and the program's clicks land at its new place (the rounds below).
xdotool mousemove $(( x + 250 )) $(( y + 10 )) mousedown 1
for step in 1 2 3 4 5 6; do xdotool mousemove $(( x + 250 + 10 * step )) $(( y + 10 + 5 * step )); sleep 0.05; done
xdotool mouseup 1
# stands_at X Y: whether the main window now stands there; sets mx and my.
stands_at() {
  read -r mx my _ _ < <(geometry "$main")
  [ "$mx $my" = "$1 $2" ]
}
wait_until 5 "the window to move" stands_at $(( x + 60 )) $(( y + 30 )) ||
  fail "the caption drag left the window at $mx $my, not $(( x + 60 )) $(( y + 30 ))"
x=$mx y=$my

# open_help: clicks Help (client (410, 190), 63 x 39) and prints the box's id.
open_help() {
  xdotool mousemove $(( x + 4 + 441 )) $(( y + 24 + 209 )) click 1
  wait_for_window "^Kelvora LITE$"
}

check_manners() {
  local transient type state
  transient=$(xprop -id "$1" WM_TRANSIENT_FOR | awk '{print $NF}')
  [ "$transient" = "$main_hex" ] || fail "round $2: the box is transient for '$transient', not the main window $main_hex"
  type=$(xprop -id "$1" _NET_WM_WINDOW_TYPE)
  [[ "$type" == *_NET_WM_WINDOW_TYPE_DIALOG* ]] || fail "round $2: the box's type is $type"
  state=$(xprop -id "$1" _NET_WM_STATE)
  [[ "$state" == *_NET_WM_STATE_SKIP_TASKBAR* ]] || fail "round $2: the box has a task-list entry: $state"
  [[ "$state" == *_NET_WM_STATE_MODAL* ]] || fail "round $2: the box is not marked modal: $state"
  [[ "$state" != *_NET_WM_STATE_ABOVE* ]] || fail "round $2: the box is kept above every application: $state"
}

first_geometry="" first_picture=""
for round in $(seq "$ROUNDS"); do
  box=$(open_help) || fail "round $round: no Help box"
  check_manners "$box" "$round"
  read -r bx by bw bh < <(geometry "$box")
  region="${bw}x${bh}+${bx}+${by}"
  settled_shot "$WORK/box.png" "$region" || fail "round $round: the box never settled"
  picture=$(crop_signature "$WORK/box.png" "$region")
  if [ -z "$first_geometry" ]; then
    first_geometry="$bx $by $bw $bh" first_picture=$picture
    cp "$WORK/box.png" "$ARTEFACTS/dialog_manners_first.png"
  fi
  [ "$bx $by $bw $bh" = "$first_geometry" ] || fail "round $round: the box stands at $bx $by $bw $bh, not $first_geometry"
  [ "$picture" = "$first_picture" ] || {
    cp "$WORK/box.png" "$ARTEFACTS/dialog_manners_round_$round.png"
    fail "round $round: the box looks other than in round 1 (dialog_manners_round_$round.png)"
  }
  wait_for_x_focus "$box" || fail "round $round: the box did not get the keyboard focus"
  xdotool key Return
  wait_until --every 0.05 5 "the box to close" no_window_named "^Kelvora LITE$" || true
  wait_for_x_focus "$main" || fail "round $round: the main window did not get the keyboard focus back"
done

xdotool key Escape
expect_exit 0 "after Escape"
echo "$ROUNDS passed, 0 failed"
