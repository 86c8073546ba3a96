#!/usr/bin/env bash
# On a bare X server: the old password is pasted from the desktop's
# clipboard with Ctrl+V (xclip holds it, as a password manager would), and
# after Try Again, Tab into each field and typing replaces what the field
# held. The user only uses the keyboard: with no window manager, the program
# itself takes the focus for its window and each report, and gives it back
# to the main window when the report closes.
#
# First change, new password "demo": the home server takes it (proof that
# the pasted old password was right), KELVORA_FS2 finds it too short and
# KELVORA_FS3 has had it: the report offers Try Again, which unselects the
# home server, changed already. Then every field is retyped after a Tab into
# it, the new password "newpass1" goes through on the two servers still
# selected, and their stored hashes are of NEWPASS1: had Tab appended in the
# place of replacing, the old password would have been DEMODEMO and the new
# one DEMONEWPASS1.
PROGRAM=$1
ARTEFACTS=$2
FRAME_WATCH=$3
source "$(dirname "$0")/paste.bash"

start_xvfb 800x600
printf '%s' "demo" >"$WORK/clipboard"
xclip_holds clipboard "$WORK/clipboard"

start_on_demo_network "$PROGRAM"
before_fs1=$(hash_on KELVORA_FS1)
[ -n "$before_fs1" ] || fail "no stored hash for GUEST on KELVORA_FS1"
wait_for_x_focus "$MAIN_WINDOW" || fail "the main window did not take the keyboard focus"

# The focus starts in Old Password: paste there, type the new one twice.
xdotool key ctrl+v
xdotool key Tab
xdotool type --delay 20 "demo"
xdotool key Tab
xdotool type --delay 20 "demo"
xdotool key Return

report=$(wait_for_window "^Kelvora LITE$") || {
  shot "$ARTEFACTS/paste_no_report.png" || true
  fail "no report after the first change; stderr: $(cat "$WORK/stderr")"
}
shot "$ARTEFACTS/paste_first_report.png" || true
after_fs1=$(hash_on KELVORA_FS1)
[ "$after_fs1" != "$before_fs1" ] || fail "the home server did not take the change with the pasted old password"
matches DEMO "$after_fs1" || fail "KELVORA_FS1 does not hold DEMO after the first change"

# Try Again: the second button of the report.
wait_for_x_focus "$report" || fail "the first report did not take the keyboard focus"
xdotool key Tab
xdotool key Return
wait_gone "^Kelvora LITE$" || fail "the report did not close on Try Again"
kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended on Try Again"

# The focus is back in Old Password. Tab into each field and retype it:
# New, Retype, then on round through Change and Done to Old, and two more
# Tabs to Retype, where Return starts the change.
wait_for_x_focus "$MAIN_WINDOW" || fail "the main window did not get the keyboard focus back after Try Again"
xdotool key Tab
xdotool type --delay 20 "newpass1"
xdotool key Tab
xdotool type --delay 20 "newpass1"
xdotool key Tab Tab Tab
xdotool type --delay 20 "demo"
xdotool key Tab Tab
xdotool key Return

report=$(wait_for_window "^Kelvora LITE$") || {
  shot "$ARTEFACTS/paste_no_second_report.png" || true
  fail "no report after the second change; stderr: $(cat "$WORK/stderr")"
}
shot "$ARTEFACTS/paste_second_report.png" || true
wait_for_x_focus "$report" || fail "the second report did not take the keyboard focus"
xdotool key Return
expect_exit 0 "after OK (the second change did not succeed everywhere)"

for server in KELVORA_FS2 KELVORA_FS3; do
  hash=$(hash_on "$server")
  matches NEWPASS1 "$hash" || fail "$server does not take NEWPASS1 (a field kept or appended to its old text)"
done
matches DEMO "$(hash_on KELVORA_FS1)" || fail "KELVORA_FS1, unselected by Try Again, was changed again"
echo "1 passed, 0 failed"
