#!/usr/bin/env bash
# Without a display to be had the program writes why to standard error and
# ends with a non-zero status, rather than hanging or crashing.
PROGRAM=$1
source "$(dirname "$0")/lib.bash"

export XDG_STATE_HOME="$WORK/state"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 "$PROGRAM" 2>"$WORK/stderr" || status=$?
[ "$status" -ne 0 ] || fail "exit status 0 without a display"
[ "$status" -ne 124 ] || fail "the program hung without a display"
[ "$status" -lt 128 ] || fail "the program died of a signal ($status)"
grep -q "fatal error" "$WORK/stderr" || fail "no message on standard error: $(cat "$WORK/stderr")"
echo "1 passed, 0 failed"
