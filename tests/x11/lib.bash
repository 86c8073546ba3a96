# Shared by the tests on a real X server: each starts its own Xvfb on a free
# display, and stops it (and the program) whatever happens.
set -euo pipefail

XVFB_PID=""
PROGRAM_PID=""
WORK=$(mktemp -d)

cleanup() {
  [ -n "$PROGRAM_PID" ] && kill "$PROGRAM_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# start_xvfb WIDTHxHEIGHT: starts Xvfb and exports DISPLAY.
start_xvfb() {
  local fifo="$WORK/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$fifo" 2>"$WORK/xvfb.log" &
  XVFB_PID=$!
  local number
  read -r -t 20 number <"$fifo" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
  export DISPLAY=":$number"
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

# give_focus ID: puts the pointer on the window and the keyboard focus in
# it, and waits until the X server reports the focus there.
give_focus() {
  local x y w h
  read -r x y w h < <(geometry "$1")
  xdotool mousemove $(( x + w / 2 )) $(( y + h / 2 ))
  for _ in $(seq 100); do
    xdotool windowfocus "$1" 2>/dev/null || true
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "the keyboard focus did not reach window $1"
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
