#!/usr/bin/env bash
# On a real X server: a client library that cannot start shows one topmost
# box without a title bar, and Return ends the program with status 0.
PROGRAM=$1
ARTEFACTS=$2
source "$(dirname "$0")/lib.bash"
mkdir -p "$ARTEFACTS"

start_xvfb 800x600
export XDG_STATE_HOME="$WORK/state"
NWCALLS_CONFIG=/nonexistent "$PROGRAM" 2>"$WORK/stderr" &
PROGRAM_PID=$!

id=$(wait_for_window "Kelvora") || fail "no window appeared"
count=$(xdotool search --onlyvisible --name "Kelvora" | wc -l)
[ "$count" -eq 1 ] || fail "expected one window, saw $count"
xprop -id "$id" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "the box is not kept above the others"
read -r x y w h < <(geometry "$id")
# No title bar: the box is drawn whole by the program, centred on the screen.
[ $(( x + w / 2 )) -ge 399 ] && [ $(( x + w / 2 )) -le 401 ] || fail "not centred across: $x $w"
[ $(( y + h / 2 )) -ge 299 ] && [ $(( y + h / 2 )) -le 301 ] || fail "not centred down: $y $h"
settled_shot "$ARTEFACTS/failed_start.png" "${w}x${h}+${x}+${y}" || true

wait_for_x_focus "$id" || fail "the box did not take the keyboard focus"
xdotool key Return
expect_exit 0 "after Return"
echo "1 passed, 0 failed"
