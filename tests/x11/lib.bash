# Shared by the tests that look at a real X server (the X11 tests, and the
# Wayland tests on weston, whose output is a window of a private Xvfb): each
# starts its own Xvfb on a free display and stops it, and the program,
# whatever happens; windows found and waited for, the focus, screenshots and
# the frames the server shows.
source "$(dirname "${BASH_SOURCE[0]}")/../harness/lib.bash"

XVFB_PID=""
WM_PID=""
COVER_PID=""
stop_at_exit XVFB_PID
stop_at_exit WM_PID COVER_PID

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

# window_named NAME-REGEX: prints the id of the first visible window whose
# name matches; fails when there is none.
window_named() {
  local id
  id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
  [ -n "$id" ] && echo "$id"
}

# no_window_named NAME-REGEX: whether no visible window has that name.
no_window_named() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

# wait_for_window NAME-REGEX: prints the id of the first visible window whose
# name matches, within 20 seconds.
wait_for_window() { wait_until 20 "a window named $1" window_named "$1"; }

# wait_gone NAME-REGEX: waits (20 s) until no visible window has that name.
wait_gone() { wait_until 20 "no window named $1" no_window_named "$1"; }

# start_program PROGRAM: runs the program in the test's environment,
# standard error to $WORK/stderr, and waits for the main window; sets
# PROGRAM_PID and MAIN_WINDOW.
start_program() {
  "$1" 2>"$WORK/stderr" &
  PROGRAM_PID=$!
  MAIN_WINDOW=$(wait_for_window "^Kelvora LITE - 2.0$") || fail "no main window; stderr: $(cat "$WORK/stderr")"
}

# start_on_demo_network PROGRAM: the same on the demo network (its copy in
# the test's own state folder).
start_on_demo_network() {
  export XDG_STATE_HOME="$WORK/state" XDG_CONFIG_HOME="$WORK/config" XDG_CONFIG_DIRS="$WORK/xdg"
  unset NWCALLS_CONFIG
  start_program "$1"
}

# geometry ID: "X Y W H" of a window's outer rectangle.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}

# has_x_focus ID: whether the X server reports the keyboard focus there.
has_x_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# wait_for_x_focus ID: waits until the X server reports the keyboard focus
# in the window, within 10 seconds. Nobody hands it the focus: the program
# must take it itself, as without a window manager nobody else would.
wait_for_x_focus() { wait_until 10 "the keyboard focus in window $1" has_x_focus "$1"; }

# start_openbox: runs openbox on $DISPLAY with its own empty configuration
# and waits until it manages the screen; sets WM_PID.
start_openbox() {
  mkdir -p "$WORK/openbox"
  printf '<openbox_config xmlns="http://openbox.org/3.4/rc"/>\n' >"$WORK/openbox/rc.xml"
  openbox --sm-disable --config-file "$WORK/openbox/rc.xml" >"$WORK/openbox.log" 2>&1 &
  WM_PID=$!
  wait_until 10 "openbox to manage the screen" wm_running || fail "openbox did not start: $(cat "$WORK/openbox.log")"
}
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# cover GEOMETRY: puts another window (xmessage, "WxH+X+Y") over that part
# of the screen and waits (2.5 s) until it shows; uncover takes it away.
cover() {
  xmessage -geometry "$1" -name cover "cover" &
  COVER_PID=$!
  wait_until --every 0.05 2.5 "the covering window" window_named "^cover$" >/dev/null || true
}
uncover() {
  kill "$COVER_PID"
  wait "$COVER_PID" 2>/dev/null || true
  COVER_PID=""
}

# shot FILE: what the X screen shows, into FILE (without a bell: a test may
# count the bells).
shot() { import -silent -window root "$1" 2>/dev/null; }

# crop FILE REGION OUT: REGION ("WxH+X+Y") of FILE, into OUT.
crop() { convert "$1" -crop "$2" +repage "$3"; }

# crop_signature FILE REGION: a signature of REGION ("WxH+X+Y") of FILE.
crop_signature() { convert "$1" -crop "$2" +repage -format '%#' info: 2>/dev/null; }

# region_colours FILE REGION: "N COLOUR", how many colours REGION of FILE
# holds and the first of them ("1 srgb(0,0,128)": all navy).
region_colours() { convert "$1" -crop "$2" +repage -unique-colors -format '%k %[pixel:p{0,0}]' info: 2>/dev/null; }

# settled_shot FILE REGION: screenshots FILE until REGION ("WxH+X+Y") looks
# the same twice in a row, every 0.1 s for 5 s of waiting.
settled_shot() {
  SETTLED_LAST=""
  wait_until 5 "$2 to settle" shot_settled "$1" "$2"
}
shot_settled() {
  local now
  shot "$1" || true
  now=$(crop_signature "$1" "$2" || true)
  [ -n "$SETTLED_LAST" ] && [ "$now" = "$SETTLED_LAST" ] && return 0
  SETTLED_LAST=$now
  return 1
}

# changed_shot FILE REGION BEFORE: screenshots FILE until REGION's signature
# differs from BEFORE, every 0.2 s for 10 s of waiting; restored_shot, until
# it is BEFORE again.
changed_shot() { wait_until --every 0.2 10 "$2 to change" shot_changed "$@"; }
restored_shot() { wait_until --every 0.2 10 "$2 to look as before" shot_restored "$@"; }
shot_changed() { ! shot_restored "$@"; }
shot_restored() {
  shot "$1" || true
  [ "$(crop_signature "$1" "$2" || true)" = "$3" ]
}

# watch_frames DIR SECONDS: records every frame the X server shows into DIR
# (frame-NNN.ppm, with the names of the windows then on the screen in
# frame-NNN.windows) for SECONDS seconds, with the frame_watch tool ($FRAME_WATCH);
# returns once it watches. Sets WATCH_PID.
watch_frames() {
  mkdir -p "$1"
  [ -x "${FRAME_WATCH:-}" ] || fail "frame_watch not found (third argument)"
  "$FRAME_WATCH" "$1" "$2" >"$WORK/frame_watch.out" 2>&1 &
  WATCH_PID=$!
  wait_until --every 0.05 5 "frame_watch to watch" grep -q ready "$WORK/frame_watch.out" ||
    fail "frame_watch did not start: $(cat "$WORK/frame_watch.out")"
}

# expect_display_lost_exit: the program, its display just gone, ends with
# status 1 and says why on standard error.
expect_display_lost_exit() {
  expect_exit 1 "with the display gone"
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
