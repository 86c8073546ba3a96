#!/usr/bin/env bash
# A failed start leaves its reason in the system log, under the ident
# kelvora-lite, without the password hash it refused. The program runs in a
# user and mount namespace of its own whose /dev/log is this test's socket,
# so the machine's log is never written. Skipped (77) where such a namespace
# cannot be made.
PROGRAM=$1
# shellcheck source=../x11/lib.bash
source "$2"

unshare -Urm --pid --fork --mount-proc true 2>/dev/null || { echo "no user and mount namespace here: skipped"; exit 77; }

# The description the user keeps, with a password where a hash belongs.
mkdir -p "$WORK/config/kelvora-lite"
cat >"$WORK/config/kelvora-lite/network.toml" <<'TOML'
[workstation]
home = "FS1"
login = "GUEST"
attachments = [{ server = "FS1" }]

[[servers]]
name = "FS1"
users = [{ name = "GUEST", hash = "Sw0rdfish-in-the-clear" }]
TOML

# Run inside the namespace (its own process namespace and /proc too, so
# that the listener goes with the program): a private /dev that links to the
# real one's nodes and holds a datagram socket at /dev/log, read into
# $WORK/syslog.
cat >"$WORK/inner.sh" <<'INNER'
set -e
work=$1; shift
mkdir "$work/dev"
mount --rbind /dev "$work/dev"
mount -t tmpfs -o mode=755 none /dev
for node in "$work"/dev/*; do ln -s "$node" "/dev/${node##*/}"; done
python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind("/dev/log")
open(sys.argv[1] + "/listening", "w").close()
with open(sys.argv[1] + "/syslog", "ab", buffering=0) as out:
    while True:
        out.write(s.recv(65536) + b"\n")
' "$work" &
wait_until --every 0.05 5 "the log's socket" test -e "$work/listening" || true
"$@"
INNER
# The script inside the namespace waits as the tests do.
export -f wait_until

start_xvfb 800x600
export XDG_STATE_HOME="$WORK/state" XDG_CONFIG_HOME="$WORK/config" XDG_CONFIG_DIRS="$WORK/xdg"
unset NWCALLS_CONFIG NWCALLS_SYSTEM_LOG
unshare -Urm --pid --fork --kill-child --mount-proc --propagation private bash "$WORK/inner.sh" "$WORK" "$PROGRAM" 2>"$WORK/stderr" &
PROGRAM_PID=$!

id=$(wait_for_window "Kelvora") || fail "no alert appeared; stderr: $(cat "$WORK/stderr")"
wait_for_x_focus "$id" || fail "the program did not take the keyboard focus"
xdotool key Return
expect_exit 0 "after Return"

[ -s "$WORK/syslog" ] || fail "nothing reached the system log; stderr: $(cat "$WORK/stderr")"
line=$(cat "$WORK/syslog")
[[ $line == *"kelvora-lite["*"]: nwcalls: $WORK/config/kelvora-lite/network.toml"* ]] ||
  fail "the log does not name the description under the ident: $line"
[[ $line == *"not a crypt(3) hash"* ]] || fail "the log does not give the reason: $line"
[[ $line != *"Sw0rdfish"* ]] || fail "the refused hash reached the log: $line"
[ "$(grep -c . "$WORK/syslog")" = 1 ] || fail "more than one line logged: $line"
echo "1 passed, 0 failed"
