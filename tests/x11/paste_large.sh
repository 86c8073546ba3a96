#!/usr/bin/env bash
# On a bare X server: the clipboard holds 10 MiB (the old password on its
# first line, then a long log, say), which xclip hands over in pieces (the
# INCR protocol). Ctrl+V in Old Password pastes the first line, and the
# change with it goes through on every server; the owner is not left
# stuck halfway: it still hands the clipboard out afterwards.
PROGRAM=$1
ARTEFACTS=$2
FRAME_WATCH=$3
source "$(dirname "$0")/paste.bash"

start_xvfb 800x600
{ printf 'demo\n'; head -c $(( 10 * 1024 * 1024 )) /dev/zero | tr '\0' 'x'; } >"$WORK/large"
xclip_holds clipboard "$WORK/large"

start_on_demo_network "$PROGRAM"
wait_for_x_focus "$MAIN_WINDOW" || fail "the main window did not take the keyboard focus"
xdotool key ctrl+v
finish_change
every_server_holds NEWPASS1
[ "$(timeout 10 xclip -selection clipboard -out 2>/dev/null | wc -c)" = "$(wc -c <"$WORK/large")" ] ||
  fail "the clipboard's owner no longer hands out the whole clipboard"
echo "1 passed, 0 failed"
