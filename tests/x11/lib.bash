# Shared by the tests on a real X server: each starts its own Xvfb on a free
# display, and stops it (and the program) whatever happens.
set -euo pipefail

XVFB_PID=""
PROGRAM_PID=""
WORK=$(mktemp -d)

cleanup() {
  [ -n "$PROGRAM_PID" ] && kill "$PROGRAM_PID" 2>/dev/null || true
  [ -n "${WM_PID:-}" ] && kill "$WM_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# start_xvfb WIDTHxHEIGHT [DEPTH]: starts Xvfb (24 bits a pixel unless
# told) and exports DISPLAY.
start_xvfb() {
  local fifo="$WORK/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${1}x${2:-24}" -nolisten tcp -noreset 3>"$fifo" 2>"$WORK/xvfb.log" &
  XVFB_PID=$!
  local number
  read -r -t 20 number <"$fifo" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
  export DISPLAY=":$number"
}

# stop_xvfb: stops the Xvfb start_xvfb started, so that another may start.
stop_xvfb() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=""
  rm -f "$WORK/displayfd"
}

# wait_for_window NAME-REGEX: prints the id of the first visible window whose
# name matches, within 20 seconds.
wait_for_window() {
  local id=""
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# start_on_demo_network PROGRAM: runs the program on the demo network (its
# copy in the test's own state folder), standard error to $WORK/stderr, and
# waits for the main window; sets PROGRAM_PID and MAIN_WINDOW.
start_on_demo_network() {
  export XDG_STATE_HOME="$WORK/state" XDG_CONFIG_HOME="$WORK/config" XDG_CONFIG_DIRS="$WORK/xdg"
  unset NWCALLS_CONFIG
  "$1" 2>"$WORK/stderr" &
  PROGRAM_PID=$!
  MAIN_WINDOW=$(wait_for_window "^Kelvora LITE - 2.0$") || fail "no main window; stderr: $(cat "$WORK/stderr")"
}

# wait_for_exit PID: sets EXIT_STATUS to the program's exit status, or to
# "timeout" when it is still running after 20 seconds. (Not to be called in
# $(...): the subshell would not be the program's parent.)
wait_for_exit() {
  EXIT_STATUS=timeout
  for _ in $(seq 200); do
    if ! kill -0 "$1" 2>/dev/null; then
      EXIT_STATUS=0
      wait "$1" || EXIT_STATUS=$?
      PROGRAM_PID=""
      return 0
    fi
    sleep 0.1
  done
}

# geometry ID: "X Y W H" of a window's outer rectangle.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}

# wait_for_x_focus ID: waits until the X server reports the keyboard focus
# in the window, within 10 seconds. Nobody hands it the focus: the program
# must take it itself, as without a window manager nobody else would.
wait_for_x_focus() {
  for _ in $(seq 100); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# start_openbox: runs openbox on $DISPLAY with its own empty configuration
# and waits until it manages the screen; sets WM_PID.
WM_PID=""
start_openbox() {
  mkdir -p "$WORK/openbox"
  printf '<openbox_config xmlns="http://openbox.org/3.4/rc"/>\n' >"$WORK/openbox/rc.xml"
  openbox --sm-disable --config-file "$WORK/openbox/rc.xml" >"$WORK/openbox.log" 2>&1 &
  WM_PID=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  fail "openbox did not start: $(cat "$WORK/openbox.log")"
}

# settled_shot FILE REGION: screenshots FILE until REGION ("WxH+X+Y") looks
# the same twice in a row, within 10 seconds.
settled_shot() {
  local last="" now
  for _ in $(seq 50); do
    import -window root "$1" 2>/dev/null || true
    now=$(convert "$1" -crop "$2" -format '%#' info: 2>/dev/null || true)
    [ -n "$last" ] && [ "$now" = "$last" ] && return 0
    last=$now
    sleep 0.1
  done
  return 1
}

# changed_shot FILE REGION BEFORE: screenshots FILE until REGION's signature
# differs from BEFORE, within 10 seconds.
changed_shot() {
  for _ in $(seq 50); do
    import -window root "$1" 2>/dev/null || true
    [ "$(convert "$1" -crop "$2" -format '%#' info: 2>/dev/null || true)" != "$3" ] && return 0
    sleep 0.2
  done
  return 1
}

# crop_signature FILE REGION: a signature of REGION ("WxH+X+Y") of FILE.
crop_signature() { convert "$1" -crop "$2" +repage -format '%#' info: 2>/dev/null; }

# watch_frames DIR SECONDS: records every frame the X server shows into DIR
# (frame-NNN.ppm, with the names of the windows then on the screen in
# frame-NNN.windows) for SECONDS seconds, with the frame_watch tool ($FRAME_WATCH);
# returns once it watches. Sets WATCH_PID.
watch_frames() {
  mkdir -p "$1"
  [ -x "${FRAME_WATCH:-}" ] || fail "frame_watch not found (third argument)"
  "$FRAME_WATCH" "$1" "$2" >"$WORK/frame_watch.out" 2>&1 &
  WATCH_PID=$!
  for _ in $(seq 100); do
    grep -q ready "$WORK/frame_watch.out" && return 0
    sleep 0.05
  done
  fail "frame_watch did not start: $(cat "$WORK/frame_watch.out")"
}

# expect_display_lost_exit: the program, its display just gone, ends with
# status 1 and says why on standard error.
expect_display_lost_exit() {
  wait_for_exit "$PROGRAM_PID"
  [ "$EXIT_STATUS" = "1" ] || fail "exit status $EXIT_STATUS; stderr: $(tail -n 20 "$WORK/stderr")"
  grep -q "connection to the display was lost" "$WORK/stderr" || fail "no message: $(tail -n 20 "$WORK/stderr")"
}

# on_screen NAME-REGEX FRAME: whether a window so named was on the screen
# when the frame (frame-NNN.ppm) was recorded.
on_screen() { grep -qE "$1" "${2%.ppm}.windows" 2>/dev/null; }

# check_first_frame DIR REGION BEFORE FINAL [NAME-REGEX]: the first recorded
# frame in which REGION ("WxH+X+Y") no longer looks as it did (BEFORE, a
# signature) shows it finished (one of the signatures FINAL). Given the name
# of the window to come, frames before that window was on the screen do not
# count, and the first frame with it there must show it finished, however
# the screen looked before: a window mapped before its picture is drawn
# shows what lay beneath it, or black.
check_first_frame() {
  local sig frame
  for frame in "$1"/frame-*.ppm; do
    [ -e "$frame" ] || break
    [ -n "${5:-}" ] && ! on_screen "$5" "$frame" && continue
    sig=$(crop_signature "$frame" "$2")
    [[ " $4 " == *" $sig "* ]] && return 0
    [ -z "${5:-}" ] && [ "$sig" = "$3" ] && continue
    cp "$frame" "$ARTEFACTS/unfinished_frame.ppm" 2>/dev/null || true
    fail "the first frame of $2 showed it unfinished: $frame (kept as unfinished_frame.ppm)"
  done
  fail "no frame recorded showed $2 finished"
}
