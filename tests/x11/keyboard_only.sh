#!/usr/bin/env bash
# On a bare X server (no window manager), from the keyboard alone, as a user
# of a screen reader works: the pointer is never used. The reader's bus
# (a session bus and the AT-SPI bus of the test's own) tells what a reader
# would say, and is how the test reads the boxes' lines.
#
# When the window comes up it names the keys that reach what Tab passes by:
# F1 for Help, Alt+S for the server list. F1 in Old Password opens Help,
# whose text names the keys; Return closes it. Five Tabs go round the five
# tab stops back to Old Password, and the three fields are filled (a Tab
# order with the list or Help in it would leave the old password out of its
# field and the change would fail). Alt+S reaches the list, Down moves
# to KELVORA_FS2 and Space unselects it, Tab goes on to Change and Return
# runs the change. The report has a line for each of the two servers left,
# and the description shows the new password on those two and the old one
# still on KELVORA_FS2 (which takes a new password of 8 characters, so it
# was changed had it stayed selected).
PROGRAM=$1
ARTEFACTS=$2
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/hashes.bash"
mkdir -p "$ARTEFACTS"
SPOKEN="/usr/bin/python3 $(dirname "$0")/tools/spoken.py"

source "$(dirname "$0")/reader_buses.bash"
at_exit stop_reader_buses

start_xvfb 800x600
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
start_reader_buses "$XDG_RUNTIME_DIR"
start_on_demo_network "$PROGRAM"
wait_for_x_focus "$MAIN_WINDOW" || fail "the main window did not take the keyboard focus"

said=$($SPOKEN frame) || fail "the main window is not on the accessibility bus"
[[ $said == *"F1"* && $said == *"Alt+S"* ]] || fail "the main window does not name F1 and Alt+S to a reader: '$said'"

xdotool key F1
help=$(wait_for_window "^Kelvora LITE$") || {
  shot "$ARTEFACTS/keyboard_only_no_help.png" || true
  fail "F1 opened no Help box; stderr: $(cat "$WORK/stderr")"
}
wait_for_x_focus "$help" || fail "the Help box did not take the keyboard focus"
help_text=$($SPOKEN alert) || fail "the Help box is not on the accessibility bus"
for keys in "F1" "Alt+S" "Space"; do
  [[ $help_text == *"$keys"* ]] || fail "the help text does not name $keys: '$help_text'"
done
# The box keeps the keyboard while it is up: the focus back in the main
# window means it has gone.
xdotool key Return
wait_for_x_focus "$MAIN_WINDOW" || fail "the keyboard focus did not come back to the main window after Help"

# Tab goes round the five tab stops as it always has, Help and the list not
# among them: five Tabs lead back to Old Password.
xdotool key Tab Tab Tab Tab Tab
xdotool type --delay 20 "demo"
xdotool key Tab
xdotool type --delay 20 "newpass1"
xdotool key Tab
xdotool type --delay 20 "newpass1"
xdotool key alt+s Down space Tab Return

report=$(wait_for_window "^Kelvora LITE$") || {
  shot "$ARTEFACTS/keyboard_only_no_report.png" || true
  fail "no report after the change; stderr: $(cat "$WORK/stderr")"
}
shot "$ARTEFACTS/keyboard_only_report.png" || true
wait_for_x_focus "$report" || fail "the report did not take the keyboard focus"
lines=$($SPOKEN alert) || fail "the report is not on the accessibility bus"
expected=$(printf 'Password Changed on KELVORA_FS1\nPassword Changed on KELVORA_FS3\n')
[ "$lines" = "$expected" ] || fail "the report says '$lines', expected '$expected'"
xdotool key Return
expect_exit 0 "after OK"

for server in KELVORA_FS1 KELVORA_FS3; do
  matches NEWPASS1 "$(hash_on "$server")" || fail "$server does not take NEWPASS1"
done
matches DEMO "$(hash_on KELVORA_FS2)" || fail "KELVORA_FS2, unselected from the keyboard, was changed"
echo "1 passed, 0 failed"
