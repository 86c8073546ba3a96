#!/usr/bin/env bash
# On a real Wayland compositor that offers the program no shared memory
# (a weston module hides wl_shm from it), so that no window of it can be
# presented: the program ends with the fatal "no window system" error on
# standard error, status 1, rather than running on unseen. (It needs no
# EGL there, so a missing GL stack is no reason to fail: the main window
# test shows it presenting without one.)
PROGRAM=$1
HIDE_SHM=$4
source "$(dirname "$0")/lib.bash"

start_weston --modules="$HIDE_SHM"
export XDG_STATE_HOME="$WORK/state"
status=0
run_on_wayland timeout 20 "$PROGRAM" 2>"$WORK/stderr" || status=$?
[ "$status" = 1 ] || fail "exit status $status; stderr: $(cat "$WORK/stderr")"
grep -q "fatal error 1" "$WORK/stderr" || fail "no fatal error on standard error: $(cat "$WORK/stderr")"
grep -q "shared-memory" "$WORK/stderr" || fail "the error does not say why: $(cat "$WORK/stderr")"
echo "1 passed, 0 failed"
