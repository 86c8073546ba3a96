#!/usr/bin/env bash
# On a real Wayland compositor where no window can be presented (no EGL
# to be had, so no renderer, and Wayland has no window surfaces): the
# program ends with the fatal "no window system" error on standard error,
# status 1, rather than running on unseen.
PROGRAM=$1
source "$(dirname "$0")/lib.bash"

start_weston
export XDG_STATE_HOME="$WORK/state"
status=0
run_on_wayland __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent LIBGL_DRIVERS_PATH=/nonexistent \
  timeout 20 "$PROGRAM" 2>"$WORK/stderr" || status=$?
[ "$status" = 1 ] || fail "exit status $status; stderr: $(cat "$WORK/stderr")"
grep -q "fatal error 1" "$WORK/stderr" || fail "no fatal error on standard error: $(cat "$WORK/stderr")"
echo "1 passed, 0 failed"
