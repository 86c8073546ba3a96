# Shared by the paste tests on a bare X server: clipboard owners started by
# the test (xclip, as a password manager holds a password, or a tool of our
# own), the user's way into the window, and a change whose report tells
# whether the old password was right. Needs PROGRAM, ARTEFACTS and
# FRAME_WATCH set; brings lib.bash and hashes.bash.
source "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
source "$(dirname "${BASH_SOURCE[0]}")/hashes.bash"
mkdir -p "$ARTEFACTS"

TOOLS=$(dirname "$FRAME_WATCH")
OWNER_PIDS=()
trap 'for p in "${OWNER_PIDS[@]}"; do kill "$p" 2>/dev/null; done; cleanup' EXIT
STATE="$WORK/state/kelvora-lite/network.toml"

# hash_on SERVER: GUEST's hash on that server in the state copy.
hash_on() { stored_hashes "$STATE" | awk -v s="$1" '$1 == s {print $2}'; }

# wait_gone NAME-REGEX: waits until no visible window has that name.
wait_gone() {
  for _ in $(seq 200); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# A user's way in: the pointer over the window, then the keyboard.
pointer_over() {
  local x y w h
  read -r x y w h < <(geometry "$1")
  xdotool mousemove $(( x + w / 2 )) $(( y + h / 2 ))
}

# xclip_holds SELECTION FILE: xclip owns the selection with the file's
# bytes, as a password manager would, until the test ends.
xclip_holds() {
  xclip -selection "$1" -in -quiet <"$2" 2>>"$WORK/xclip.log" &
  OWNER_PIDS+=($!)
  local want
  want=$(head -c 16 "$2")
  for _ in $(seq 100); do
    [ "$(xclip -selection "$1" -out 2>/dev/null | head -c 16)" = "$want" ] && return 0
    sleep 0.1
  done
  fail "xclip does not hold the $1 selection: $(cat "$WORK/xclip.log")"
}

# owner_of SELECTION: the window that owns it now, 0x0 for nobody.
owner_of() { "$TOOLS/selection_owner" owner "$1"; }

# watch_bells: counts the display's bells into $WORK/bells from now on.
watch_bells() {
  "$TOOLS/bell_watch" >"$WORK/bells" 2>&1 &
  OWNER_PIDS+=($!)
  for _ in $(seq 100); do
    grep -q ready "$WORK/bells" && return 0
    sleep 0.05
  done
  fail "bell_watch did not start: $(cat "$WORK/bells")"
}
bells() { grep -c '^bell$' "$WORK/bells" || true; }

# finish_change: Old Password holds what the test put there; New and
# Retype get "newpass1" and Return starts the change; Return in the report
# chooses OK, which ends the program. A server takes the change only with
# the right old password (DEMO): every_server_holds tells. Sets STATUS.
finish_change() {
  xdotool key Tab
  xdotool type --delay 20 "newpass1"
  xdotool key Tab
  xdotool type --delay 20 "newpass1"
  xdotool key Return
  local report
  report=$(wait_for_window "^Kelvora LITE$") || {
    import -silent -window root "$ARTEFACTS/$(basename "$0" .sh)_no_report.png" 2>/dev/null || true
    fail "no report; stderr: $(cat "$WORK/stderr")"
  }
  import -silent -window root "$ARTEFACTS/$(basename "$0" .sh)_report.png" 2>/dev/null || true
  pointer_over "$report"
  xdotool key Return
  wait_for_exit "$PROGRAM_PID"
  STATUS=$EXIT_STATUS
}

# every_server_holds PASSWORD
every_server_holds() {
  local server
  for server in KELVORA_FS1 KELVORA_FS2 KELVORA_FS3; do
    matches "$1" "$(hash_on "$server")" || fail "$server does not take $1"
  done
}
