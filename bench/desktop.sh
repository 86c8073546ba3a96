#!/usr/bin/env bash
# What presenting costs on each desktop, side by side in one run: the X11
# path at scale 1 (the reference) and at scale 2 (KELVORA_SCALE, both on one
# 1600 x 1200 screen, run for run in turn), and the layer's own Wayland host
# at scale 1 and 2 (weston on Xvfb, at scale 2 an output of twice the
# pixels; the program given only WAYLAND_DISPLAY), each run for run in turn
# with a bare wl_shm client of ours (bench/wl_shm_window.c: one grey buffer
# of the window's size, no cursor, keyboard or fonts) on the same weston.
# For each: the time from launch to the first frame on the screen (the X
# server's first damage; median of RUNS), peak memory (VmHWM) and idle CPU
# over 5 seconds. In every row the pointer rests at the middle of the
# screen, over the window as it appears (the pointer's shape is then
# loaded: on Wayland the cursor theme, at the output's scale). Peak memory
# counts the pages the program shares with the display server that it has
# touched (RssShmem, read with the peak): on Wayland its buffers and the
# cursor theme; on X11 the picture lives in the X server instead. On
# Wayland the first frame also holds weston's own wait for its next repaint
# (up to a frame of its 60 Hz output), which the X11 rows do not have; the
# bare client's rows hold it too. The last lines set the Wayland host at
# scale 1 against X11 at scale 1.
# Usage: bench/desktop.sh PATH-TO-kelvora-lite [RUNS] [PATH-TO-frame_watch]
set -euo pipefail
PROGRAM=$(realpath "$1")
RUNS=${2:-11}
FRAME_WATCH=$(realpath "${3:-$(dirname "$PROGRAM")/tests/x11/frame_watch}")
[ -x "$FRAME_WATCH" ] || { echo "frame_watch not found at $FRAME_WATCH (build the tests)" >&2; exit 1; }
source "$(dirname "$0")/../tests/wayland/lib.bash"
export XDG_STATE_HOME="$WORK/state"
unset NWCALLS_CONFIG
HZ=$(getconf CLK_TCK)
now_ns() { date +%s%N; }

# first_frame COMMAND...: launches the command and sets FIRST_MS to the ms
# until the screen first changes; leaves it running as RUN_PID. (Not to be
# called in $(...): the program must be this shell's child.)
first_frame() {
  "$FRAME_WATCH" --first 20 >"$WORK/first" 2>&1 &
  local watch=$!
  wait_until --every 0.01 20 "frame_watch to watch" grep -q ready "$WORK/first" 2>/dev/null ||
    fail "frame_watch did not start: $(cat "$WORK/first")"
  local start
  start=$(now_ns)
  "$@" >/dev/null 2>&1 &
  RUN_PID=$!
  wait "$watch" || true
  local first
  first=$(tail -n1 "$WORK/first")
  [[ "$first" =~ ^[0-9]+$ ]] || { echo "no frame from: $*" >&2; exit 1; }
  FIRST_MS=$(( (first - start) / 1000000 ))
}

stop_run() { kill "$RUN_PID" 2>/dev/null || true; wait "$RUN_PID" 2>/dev/null || true; sleep 0.3; }

# time_run KEY COMMAND...: one more first-frame time for the row KEY.
time_run() {
  local key=$1; shift
  first_frame "$@"
  echo "$FIRST_MS" >>"$WORK/times-$key"
  stop_run
}

# peak_and_idle KEY COMMAND...: the row KEY's peak memory and idle CPU, from
# a run of its own. It comes before the row's timed runs: a window that
# weston maps under a pointer resting in its output is not always given the
# pointer once many windows have come and gone there, and without the
# pointer SDL loads no cursor theme.
peak_and_idle() {
  local key=$1; shift
  first_frame "$@"
  sleep 1
  local peak shared before after cpu
  peak=$(awk '/VmHWM/{print $2}' "/proc/$RUN_PID/status")
  shared=$(awk '/RssShmem/{print $2}' "/proc/$RUN_PID/status")
  before=$(awk '{print $14 + $15}' "/proc/$RUN_PID/stat")
  sleep 5
  after=$(awk '{print $14 + $15}' "/proc/$RUN_PID/stat")
  cpu=$(awk -v t=$(( after - before )) -v hz="$HZ" 'BEGIN{printf "%.1f", 100 * t / hz / 5}')
  stop_run
  echo "$peak $shared $cpu" >"$WORK/rest-$key"
}

# row KEY LABEL: the row's line of the table.
row() {
  local median peak shared cpu
  median=$(sort -n "$WORK/times-$1" | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}')
  read -r peak shared cpu <"$WORK/rest-$1"
  printf '%-18s first frame %5s ms (median of %s)   peak %7s KiB (shared %5s)   idle CPU %s %%\n' \
    "$2" "$median" "$RUNS" "$peak" "$shared" "$cpu"
}

# measure KEY LABEL COMMAND...: a row whose runs come one after another.
measure() {
  local key=$1 label=$2; shift 2
  peak_and_idle "$key" "$@"
  for _ in $(seq "$RUNS"); do time_run "$key" "$@"; done
  row "$key" "$label"
}

# The two X11 rows share one screen, twice the reference's, and take turns
# run by run, so that a drift of the machine's speed falls on both alike.
start_xvfb 1600x1200
xdotool mousemove 800 600
peak_and_idle x1 env KELVORA_SCALE=1 "$PROGRAM"
peak_and_idle x2 env KELVORA_SCALE=2 "$PROGRAM"
for _ in $(seq "$RUNS"); do
  time_run x1 env KELVORA_SCALE=1 "$PROGRAM"
  time_run x2 env KELVORA_SCALE=2 "$PROGRAM"
done
row x1 "X11, scale 1"
row x2 "X11, scale 2"
stop_xvfb
# weston's output fills the top left 900 x 700 (at scale 2, 1800 x 1400).
# The bare client is built against the xdg-shell that wayland-scanner makes
# from wayland-protocols.
PROTOCOL=$(pkg-config --variable=pkgdatadir wayland-protocols)/stable/xdg-shell/xdg-shell.xml
wayland-scanner client-header "$PROTOCOL" "$WORK/xdg-shell-client-protocol.h"
wayland-scanner private-code "$PROTOCOL" "$WORK/xdg-shell-protocol.c"
cc -O2 -I"$WORK" -o "$WORK/wl_shm_window" "$(dirname "$0")/wl_shm_window.c" "$WORK/xdg-shell-protocol.c" \
  $(pkg-config --cflags --libs wayland-client)

# wayland_rows SCALE: the program and the bare client on the running
# weston, run for run in turn.
wayland_rows() {
  peak_and_idle "w$1" env -u DISPLAY "$PROGRAM"
  peak_and_idle "b$1" env -u DISPLAY "$WORK/wl_shm_window" "$1"
  for _ in $(seq "$RUNS"); do
    time_run "w$1" env -u DISPLAY "$PROGRAM"
    time_run "b$1" env -u DISPLAY "$WORK/wl_shm_window" "$1"
  done
  row "w$1" "Wayland, scale $1"
  row "b$1" "bare wl_shm, sc. $1"
}

start_weston
pointer_to 450 350
wayland_rows 1
kill "$WESTON_PID"; wait "$WESTON_PID" 2>/dev/null || true
stop_xvfb
WESTON_SCREEN=2048x1536 start_weston --scale=2
pointer_to 900 700
wayland_rows 2

# The Wayland host against X11, both at scale 1: first frame and peak.
median() { sort -n "$WORK/times-$1" | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }
read -r x1_peak _ <"$WORK/rest-x1"
read -r w1_peak _ <"$WORK/rest-w1"
awk -v w="$(median w1)" -v x="$(median x1)" -v wp="$w1_peak" -v xp="$x1_peak" 'BEGIN {
  printf "Wayland against X11 at scale 1: first frame %s ms against %s ms (%s), peak %s KiB against %s KiB (%s)\n",
    w, x, (w <= x ? "no worse" : "WORSE"), wp, xp, (wp <= xp ? "no worse" : "WORSE") }'
