#!/usr/bin/env bash
# Start-up, memory and CPU of the program under Xvfb beside the smallest X
# program (xmessage) and a bare SDL window with the program's hints, and the
# program again on a description of 1024 servers and with a session bus
# announced that takes the connection and never answers. Every figure comes
# from the X server's own events (bench/xstart.c): MapNotify of the first
# top-level window, its first settled frame (Damage), exit through a pidfd.
# The programs take turns round by round. Peak memory (VmHWM) is read after the
# idle and pointer-motion spells, and for the program once more after a
# password change on the demo network.
# Usage: bench/startup.sh PATH-TO-kelvora-lite [ROUNDS]
set -euo pipefail
PROGRAM=$(realpath "$1")
ROUNDS=${2:-11}
HERE=$(cd "$(dirname "$0")" && pwd)
DEMO="$HERE/../nwcalls/demo/network.toml"
source "$HERE/../tests/x11/lib.bash"

cc -O2 -o "$WORK/xstart" "$HERE/xstart.c" $(pkg-config --cflags --libs xcb)
cc -O2 -o "$WORK/sdl_window" "$HERE/sdl_window.c" $(pkg-config --cflags --libs sdl2)
cc -O2 -o "$WORK/crypt_floor" "$HERE/crypt_floor.c" $(pkg-config --cflags --libs libcrypt)
python3 "$HERE/many_servers.py" 1024 "$DEMO" >"$WORK/many.toml"

# The silent session bus: a socket that takes connections and reads nothing.
python3 "$HERE/../tests/atspi/silent_socket.py" "$WORK/silent-bus" >"$WORK/silent-bus.out" &
SILENT_PID=$!
stop_at_exit SILENT_PID
wait_until --every 0.05 5 "the silent bus" grep -q ready "$WORK/silent-bus.out" 2>/dev/null || true

start_xvfb 800x600
export XDG_STATE_HOME="$WORK/state"
unset NWCALLS_CONFIG
IDLE_MS=1000
# Pointer motion costs a program some 20 ms of CPU a second, and over one
# second that varied by up to a fifth from run to run on a shared machine;
# two seconds make the figure steadier.
MOTION_MS=2000

# A fresh demo copy for each run, so that every run's change is the same.
fresh_demo() {
  install -d -m 0700 "$WORK/state" "$WORK/state/kelvora-lite"
  install -m 0600 "$DEMO" "$WORK/state/kelvora-lite/network.toml"
}

run() {
  local label=$1
  shift
  local line
  line=$("$WORK/xstart" --idle "$IDLE_MS" --motion "$MOTION_MS" "$@" 2>>"$WORK/stderr") ||
    fail "$label: $(tail -n 3 "$WORK/stderr")"
  echo "$label $line" >>"$WORK/results"
}

measure() {
  case $1 in
    kelvora-lite) fresh_demo; run "$1" --type $'demo\tnewpass1\tnewpass1\r' -- "$PROGRAM" ;;
    xmessage) run "$1" -- xmessage -name xmessage reference ;;
    sdl-window) run "$1" -- "$WORK/sdl_window" ;;
    kelvora-1024) NWCALLS_CONFIG="$WORK/many.toml" run "$1" -- "$PROGRAM" ;;
    silent-bus) fresh_demo; DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/silent-bus" run "$1" -- "$PROGRAM" ;;
  esac
}

programs=(kelvora-lite xmessage sdl-window kelvora-1024 silent-bus)
for ((round = 0; round < ROUNDS; round++)); do
  for ((i = 0; i < ${#programs[@]}; i++)); do
    measure "${programs[(round + i) % ${#programs[@]}]}"
  done
done
CRYPT_KIB=$("$WORK/crypt_floor" "$(awk -F'"' '/^hash/{print $2; exit}' "$DEMO")")

awk -v rounds="$ROUNDS" -v idle_ms="$IDLE_MS" -v motion_ms="$MOTION_MS" -v crypt_kib="$CRYPT_KIB" \
  -f "$HERE/startup_report.awk" "$WORK/results"
