#!/usr/bin/env bash
# On a bare X server: a middle click in Old Password pastes the primary
# selection (text the user selected elsewhere), not the clipboard, which
# holds something else; the change with it goes through on every server.
PROGRAM=$1
ARTEFACTS=$2
FRAME_WATCH=$3
source "$(dirname "$0")/paste.bash"

start_xvfb 800x600
printf 'demo' >"$WORK/primary"
printf 'wrong' >"$WORK/clipboard"
xclip_holds primary "$WORK/primary"
xclip_holds clipboard "$WORK/clipboard"

start_on_demo_network "$PROGRAM"
wait_for_x_focus "$MAIN_WINDOW" || fail "the main window did not take the keyboard focus"
# Old Password: client (350, 10), 120 x 30; the client area begins 4 in and
# 24 down.
read -r x y _ _ < <(geometry "$MAIN_WINDOW")
xdotool mousemove $(( x + 4 + 410 )) $(( y + 24 + 25 )) click 2
finish_change
every_server_holds NEWPASS1
echo "1 passed, 0 failed"
