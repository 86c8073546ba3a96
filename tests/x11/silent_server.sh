#!/usr/bin/env bash
# On a real X server: while a change waits on a server that never answers
# (held silent for its whole answer timeout of 4 s), a part of the window
# that another window uncovers is repainted at once, long before the report,
# and as it was: at scale 1, and at scale 2 (KELVORA_SCALE=2 on a screen
# twice the size), where what is repainted is the enlarged picture the X
# server holds.
PROGRAM=$1
ARTEFACTS=$2
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/hashes.bash"
mkdir -p "$ARTEFACTS"

# A loopback listener that takes connections and never says a word.
python3 -u -c '
import socket, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(16)
print(s.getsockname()[1])
held = []
while True:
    c, _ = s.accept()
    held.append(c)
' >"$WORK/port" &
LISTENER_PID=$!
stop_at_exit LISTENER_PID
wait_until 5 "the silent listener's port" test -s "$WORK/port" || true
port=$(cat "$WORK/port")
[ -n "$port" ] || fail "the silent listener did not start"

hash=$(hash_of DEMO) || fail "nwcalls-hash could not hash"
cat >"$WORK/pristine.toml" <<EOF2
[workstation]
home = "FS1"
login = "GUEST"
attachments = [{ server = "FS1" }, { server = "SILENT" }]

[[servers]]
name = "FS1"
bindery = ["FS1", "SILENT"]
users = [{ name = "GUEST", hash = "$hash" }]

[[servers]]
name = "SILENT"
kind = "directory"
uri = "ldap://127.0.0.1:$port/"
user_base = "ou=people,dc=silent,dc=test"
connect_timeout = 2
answer_timeout = 4
EOF2
export NWCALLS_CONFIG="$WORK/network.toml" XDG_STATE_HOME="$WORK/state"

# repainted_while_waiting SCALE SCREEN: one change against the silent
# server, the window at that scale on a screen of that size.
repainted_while_waiting() {
  local s=$1
  # Each change starts from the same description: the old password is DEMO.
  install -m 0600 "$WORK/pristine.toml" "$WORK/network.toml"
  start_xvfb "$2"
  KELVORA_SCALE=$s start_program "$PROGRAM"
  main=$MAIN_WINDOW
  read -r x y _ _ < <(geometry "$main")
  wait_for_x_focus "$main" || fail "the main window did not take the keyboard focus"
  # The server list: client (10, 10), 130 x 180; the client area begins 4 in
  # and 24 down (in the layer's pixels, each s x s on the screen).
  list="$(( 130 * s ))x$(( 180 * s ))+$(( x + s * (4 + 10) ))+$(( y + s * (24 + 10) ))"
  xdotool type --delay 10 "demo"; xdotool key Tab
  xdotool type --delay 10 "newpass1"; xdotool key Tab
  xdotool type --delay 10 "newpass1"
  settled_shot "$WORK/before.png" "$list" || fail "the window never settled"
  before=$(crop_signature "$WORK/before.png" "$list")

  xdotool key Return
  start=$(date +%s%N)
  sleep 0.3
  # Another window over the list, then gone again.
  cover "$(( 200 * s ))x$(( 150 * s ))+$(( x + 20 * s ))+$(( y + 40 * s ))"
  shot "$ARTEFACTS/silent_server_covered_$s.png"
  [ "$(crop_signature "$ARTEFACTS/silent_server_covered_$s.png" "$list")" != "$before" ] || fail "the cover did not cover the list"
  uncover
  repainted=1
  wait_until --every 0.05 1 "the list to be repainted" \
    shot_restored "$ARTEFACTS/silent_server_uncovered_$s.png" "$list" "$before" || repainted=0
  elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
  [ "$repainted" = 1 ] || fail "scale $s: the uncovered list was not repainted as it was while the change waited (after $elapsed ms)"
  [ "$elapsed" -lt 3500 ] || fail "the check took $elapsed ms: the change may have ended meanwhile"
  no_window_named "^Kelvora LITE$" || fail "the report was already up: the change did not wait"

  report=$(wait_for_window "^Kelvora LITE$") || fail "no report after the silent server's timeout"
  wait_for_x_focus "$report" || fail "the report did not take the keyboard focus"
  xdotool key Return
  expect_exit 0 "scale $s: after the report"
  stop_xvfb
  echo "scale $s: repainted after $elapsed ms"
}

repainted_while_waiting 1 800x600
repainted_while_waiting 2 1600x1200
echo "2 passed, 0 failed"
