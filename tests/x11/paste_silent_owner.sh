#!/usr/bin/env bash
# On a bare X server: the clipboard's owner (a program of the test's own
# standing for a password manager that hangs) takes the paste's request and
# never answers. Ctrl+V in Old Password pastes nothing and rings the bell;
# the owner keeps the clipboard (nothing takes it away from the user); and
# the program goes on as ever: the user types the old password instead and
# the change goes through on every server.
PROGRAM=$1
ARTEFACTS=$2
FRAME_WATCH=$3
source "$(dirname "$0")/paste.bash"

start_xvfb 800x600
"$TOOLS/selection_owner" hold CLIPBOARD >"$WORK/owner" 2>&1 &
OWNER_PIDS+=($!)
wait_until --every 0.05 5 "the silent owner" grep -q ready "$WORK/owner" || true
held=$(head -n1 "$WORK/owner")
[ "$(owner_of CLIPBOARD)" = "$held" ] || fail "the silent owner does not hold the clipboard: $(cat "$WORK/owner")"
watch_bells

start_on_demo_network "$PROGRAM"
wait_for_x_focus "$MAIN_WINDOW" || fail "the main window did not take the keyboard focus"
xdotool key ctrl+v
xdotool type --delay 20 "demo"
finish_change
every_server_holds NEWPASS1
[ "$(owner_of CLIPBOARD)" = "$held" ] || fail "the clipboard was taken from its owner: now $(owner_of CLIPBOARD), was $held"
[ "$(bells)" = 1 ] || fail "the failed paste rang the bell $(bells) times, not once"
echo "1 passed, 0 failed"
