#!/usr/bin/env bash
# Start-up time, memory and idle CPU of the program under Xvfb, side by side
# with xmessage as a reference. Usage: bench/startup.sh PATH-TO-kelvora-lite [RUNS]
set -euo pipefail
PROGRAM=$(realpath "$1")
RUNS=${2:-11}
source "$(dirname "$0")/../tests/x11/lib.bash"

start_xvfb 800x600
export XDG_STATE_HOME="$WORK/state"
HZ=$(getconf CLK_TCK)

now_ns() { date +%s%N; }

# measure NAME WINDOW-NAME COMMAND...: prints median start time, RSS, idle CPU
measure() {
  local label=$1 window=$2; shift 2
  local times=() pid start end
  for _ in $(seq "$RUNS"); do
    start=$(now_ns)
    "$@" >/dev/null 2>&1 &
    pid=$!
    until xdotool search --onlyvisible --name "$window" >/dev/null 2>&1; do sleep 0.002; done
    end=$(now_ns)
    times+=($(( (end - start) / 1000000 )))
    kill "$pid"; wait "$pid" 2>/dev/null || true
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}')

  "$@" >/dev/null 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --name "$window" >/dev/null 2>&1; do sleep 0.01; done
  sleep 1
  local rss ticks_before ticks_after
  rss=$(awk '/VmRSS/{print $2}' "/proc/$pid/status")
  ticks_before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep 5
  ticks_after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  local cpu
  cpu=$(awk -v t=$(( ticks_after - ticks_before )) -v hz="$HZ" 'BEGIN{printf "%.1f", 100 * t / hz / 5}')
  printf '%-14s start %5s ms (median of %s)   RSS %6s KiB   idle CPU %s %%\n' "$label" "$median" "$RUNS" "$rss" "$cpu"
}

measure kelvora-lite "Kelvora LITE - 2.0" "$PROGRAM"
measure xmessage "xmessage" xmessage -name xmessage "reference"
