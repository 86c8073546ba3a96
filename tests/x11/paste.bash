# Shared by the paste tests on a bare X server: clipboard owners started by
# the test (xclip, as a password manager holds a password, or a tool of our
# own), and a change whose report tells whether the old password was right.
# Needs PROGRAM, ARTEFACTS and FRAME_WATCH set; brings lib.bash and
# hashes.bash.
source "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
source "$(dirname "${BASH_SOURCE[0]}")/hashes.bash"
mkdir -p "$ARTEFACTS"

TOOLS=$(dirname "$FRAME_WATCH")
OWNER_PIDS=()
stop_at_exit OWNER_PIDS

# xclip_holds SELECTION FILE: xclip owns the selection with the file's
# bytes, as a password manager would, until the test ends.
xclip_holds() {
  xclip -selection "$1" -in -quiet <"$2" 2>>"$WORK/xclip.log" &
  OWNER_PIDS+=($!)
  wait_until 10 "xclip to hold the $1 selection" selection_begins "$1" "$(head -c 16 "$2")" ||
    fail "xclip does not hold the $1 selection: $(cat "$WORK/xclip.log")"
}
# selection_begins SELECTION TEXT: whether the selection's first 16 bytes
# are TEXT.
selection_begins() { [ "$(xclip -selection "$1" -out 2>/dev/null | head -c 16)" = "$2" ]; }

# owner_of SELECTION: the window that owns it now, 0x0 for nobody.
owner_of() { "$TOOLS/selection_owner" owner "$1"; }

# watch_bells: counts the display's bells into $WORK/bells from now on.
watch_bells() {
  "$TOOLS/bell_watch" >"$WORK/bells" 2>&1 &
  OWNER_PIDS+=($!)
  wait_until --every 0.05 5 "bell_watch to listen" grep -q ready "$WORK/bells" ||
    fail "bell_watch did not start: $(cat "$WORK/bells")"
}
bells() { grep -c '^bell$' "$WORK/bells" || true; }

# finish_change: Old Password holds what the test put there; New and
# Retype get "newpass1" and Return starts the change; Return in the report
# chooses OK, which must end the program with status 0. A server takes the
# change only with the right old password (DEMO): every_server_holds tells.
finish_change() {
  xdotool key Tab
  xdotool type --delay 20 "newpass1"
  xdotool key Tab
  xdotool type --delay 20 "newpass1"
  xdotool key Return
  local report
  report=$(wait_for_window "^Kelvora LITE$") || {
    shot "$ARTEFACTS/$(basename "$0" .sh)_no_report.png" || true
    fail "no report; stderr: $(cat "$WORK/stderr")"
  }
  shot "$ARTEFACTS/$(basename "$0" .sh)_report.png" || true
  wait_for_x_focus "$report" || fail "the report did not take the keyboard focus"
  xdotool key Return
  expect_exit 0 "after OK"
}

# every_server_holds PASSWORD
every_server_holds() {
  local server
  for server in KELVORA_FS1 KELVORA_FS2 KELVORA_FS3; do
    matches "$1" "$(hash_on "$server")" || fail "$server does not take $1"
  done
}
