#!/usr/bin/env bash
# On a bare X server (no window manager), from the keyboard alone, as a user
# of a screen reader works: the pointer is never used. The reader's bus
# (a session bus and the AT-SPI bus of the test's own) tells what a reader
# would say, and is how the test reads the boxes' lines.
#
# When the window comes up it names the keys that reach what Tab passes by:
# F1 for Help, Alt+S for the server list. F1 in Old Password opens Help,
# whose text names the keys; Return closes it. Five Tabs go round the five
# tab stops back to Old Password, and the three fields are filled (a Tab
# order with the list or Help in it would leave the old password out of its
# field and the change would fail). Alt+S reaches the list, Down moves
# to KELVORA_FS2 and Space unselects it, Tab goes on to Change and Return
# runs the change. The report has a line for each of the two servers left,
# and the description shows the new password on those two and the old one
# still on KELVORA_FS2 (which takes a new password of 8 characters, so it
# was changed had it stayed selected).
PROGRAM=$1
ARTEFACTS=$2
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/hashes.bash"
mkdir -p "$ARTEFACTS"
SPOKEN="/usr/bin/python3 $(dirname "$0")/tools/spoken.py"

SESSION_PID="" LAUNCHER_PID=""
stop_reader_buses() {
  # The registry and the accessibility bus left the launcher behind: their
  # process ids come from the accessibility bus itself.
  local name pid
  if [ -n "${AT_SPI_ADDRESS:-}" ]; then
    for name in org.a11y.atspi.Registry org.freedesktop.DBus; do
      pid=$(dbus-send --bus="$AT_SPI_ADDRESS" --print-reply --reply-timeout=2000 --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null |
        awk '/uint32/{print $2}' || true)
      [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    done
  fi
  stop_pids LAUNCHER_PID SESSION_PID
}
at_exit stop_reader_buses

# start_reader_buses: a session bus that activates nothing, and the AT-SPI
# bus launched on it, as a desktop with a screen reader has them.
start_reader_buses() {
  export XDG_RUNTIME_DIR="$WORK/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  cat >"$WORK/session.conf" <<EOF
<busconfig>
  <type>session</type>
  <listen>unix:dir=$WORK</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>
  </policy>
</busconfig>
EOF
  dbus-daemon --config-file="$WORK/session.conf" --nofork --print-address=3 3>"$WORK/session.address" 2>/dev/null &
  SESSION_PID=$!
  wait_until --every 0.05 5 "the session bus's address" test -s "$WORK/session.address" || true
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/session.address")
  [ -n "$DBUS_SESSION_BUS_ADDRESS" ] || fail "the session bus did not start"
  export DBUS_SESSION_BUS_ADDRESS
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  LAUNCHER_PID=$!
  wait_until --every 0.05 5 "the accessibility bus" accessibility_bus_known ||
    fail "the accessibility bus did not start"
}
# accessibility_bus_known: whether the session bus tells the accessibility
# bus's address; sets AT_SPI_ADDRESS.
accessibility_bus_known() {
  AT_SPI_ADDRESS=$(dbus-send --bus="$DBUS_SESSION_BUS_ADDRESS" --print-reply --reply-timeout=2000 \
    --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress 2>/dev/null | awk -F'"' '/string/{print $2}' || true)
  [ -n "$AT_SPI_ADDRESS" ]
}

start_xvfb 800x600
start_reader_buses
start_on_demo_network "$PROGRAM"
wait_for_x_focus "$MAIN_WINDOW" || fail "the main window did not take the keyboard focus"

said=$($SPOKEN frame) || fail "the main window is not on the accessibility bus"
[[ $said == *"F1"* && $said == *"Alt+S"* ]] || fail "the main window does not name F1 and Alt+S to a reader: '$said'"

xdotool key F1
help=$(wait_for_window "^Kelvora LITE$") || {
  shot "$ARTEFACTS/keyboard_only_no_help.png" || true
  fail "F1 opened no Help box; stderr: $(cat "$WORK/stderr")"
}
wait_for_x_focus "$help" || fail "the Help box did not take the keyboard focus"
help_text=$($SPOKEN alert) || fail "the Help box is not on the accessibility bus"
for keys in "F1" "Alt+S" "Space"; do
  [[ $help_text == *"$keys"* ]] || fail "the help text does not name $keys: '$help_text'"
done
# The box keeps the keyboard while it is up: the focus back in the main
# window means it has gone.
xdotool key Return
wait_for_x_focus "$MAIN_WINDOW" || fail "the keyboard focus did not come back to the main window after Help"

# Tab goes round the five tab stops as it always has, Help and the list not
# among them: five Tabs lead back to Old Password.
xdotool key Tab Tab Tab Tab Tab
xdotool type --delay 20 "demo"
xdotool key Tab
xdotool type --delay 20 "newpass1"
xdotool key Tab
xdotool type --delay 20 "newpass1"
xdotool key alt+s Down space Tab Return

report=$(wait_for_window "^Kelvora LITE$") || {
  shot "$ARTEFACTS/keyboard_only_no_report.png" || true
  fail "no report after the change; stderr: $(cat "$WORK/stderr")"
}
shot "$ARTEFACTS/keyboard_only_report.png" || true
wait_for_x_focus "$report" || fail "the report did not take the keyboard focus"
lines=$($SPOKEN alert) || fail "the report is not on the accessibility bus"
expected=$(printf 'Password Changed on KELVORA_FS1\nPassword Changed on KELVORA_FS3\n')
[ "$lines" = "$expected" ] || fail "the report says '$lines', expected '$expected'"
xdotool key Return
expect_exit 0 "after OK"

for server in KELVORA_FS1 KELVORA_FS3; do
  matches NEWPASS1 "$(hash_on "$server")" || fail "$server does not take NEWPASS1"
done
matches DEMO "$(hash_on KELVORA_FS2)" || fail "KELVORA_FS2, unselected from the keyboard, was changed"
echo "1 passed, 0 failed"
