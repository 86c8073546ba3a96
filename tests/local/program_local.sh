#!/usr/bin/env bash
# The real program on a real X server, run as a real user made for each
# case, with a description of an embedded home server FS1 and the
# workstation's own account WORKSTATION (kind = "local"): the user types
# the three passwords and presses Enter, as anyone does, and the report's
# lines are read as a screen reader reads them, through the accessibility
# bus (a session bus and an AT-SPI bus of the user's). As root the test
# then checks the shadow file's hash with crypt(3) (and FS1's stored hash),
# that no password is in the argv or environment of the program or of
# passwd, and, a second after a change, that a core dump of the program
# holds each typed password only where its fields do.
#
# Usage: program_local.sh PROGRAM STAND-IN-PROGRAM STAND-IN-PASSWD HASH-TOOL SANITIZED ARTEFACTS
# STAND-IN-PROGRAM is the program linked with the tests' passwd_program(),
# which runs STAND-IN-PASSWD (copied beside it) in the place of passwd.
PROGRAM=$1
STAND_IN_PROGRAM=$2
STAND_IN_PASSWD=$3
HASH_TOOL=$4
SANITIZED=$5
ARTEFACTS=$6
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../x11/lib.bash"
mkdir -p "$ARTEFACTS"
[ "$(id -u)" = 0 ] || { echo "SKIPPED: needs root to make the accounts"; exit 77; }

# The program that is installed runs /usr/bin/passwd and knows no stand-in.
grep -qaF /usr/bin/passwd "$PROGRAM" && ! grep -qaF stand-in-passwd "$PROGRAM" ||
  fail "$PROGRAM runs another passwd than /usr/bin/passwd"

# The programs where the users can run them (the checkout may be in a
# folder of root's alone).
chmod 755 "$WORK"
mkdir -m 755 "$WORK/bin" "$WORK/stand-in"
cp "$PROGRAM" "$WORK/bin/kelvora-lite"
cp "$STAND_IN_PROGRAM" "$WORK/stand-in/kelvora-lite"
cp "$STAND_IN_PASSWD" "$WORK/stand-in/stand-in-passwd"
cp "$HERE/../x11/tools/spoken.py" "$WORK/bin/spoken.py"
chmod 755 "$WORK"/bin/* "$WORK"/stand-in/*

source "$HERE/../x11/reader_buses.bash"
ACCOUNT=""
# stop_case: the user's buses and programs, by their process ids, and the
# account with its home.
stop_case() {
  local pid
  stop_reader_buses
  stop_pids PROGRAM_PID
  if [ -n "$ACCOUNT" ]; then
    for pid in $(pgrep -u "$ACCOUNT" || true); do kill -KILL "$pid" 2>/dev/null || true; done
    wait_until 5 "userdel of $ACCOUNT" userdel -r "$ACCOUNT" 2>/dev/null || true
  fi
  [ -z "$PROGRAM_PID" ] || wait "$PROGRAM_PID" 2>/dev/null || true
  ACCOUNT="" PROGRAM_PID=""
}
at_exit stop_case

# as_user COMMAND...: runs it as the case's user, in the user's session, in
# the place of the shell it is called in (always a subshell: $(...) or &,
# so that $! is runuser's own process id).
as_user() {
  exec runuser -u "$ACCOUNT" -- env -i HOME="$HOMEDIR" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$HOMEDIR/runtime" \
    DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-}" NWCALLS_SYSTEM_LOG=off NWCALLS_CONFIG="$HOMEDIR/network.toml" \
    ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} ${UBSAN_OPTIONS:+UBSAN_OPTIONS=$UBSAN_OPTIONS} "$@"
}

# retrying COMMAND...: another useradd or chpasswd may hold the lock.
quietly() { "$@" >/dev/null 2>&1; }
retrying() { wait_until 5 "$1 to have its lock" quietly "$@"; }

# start_case N OLD: a user of the run's own with the password OLD, its
# buses, and the description (FS1 holds OLD upper-cased, as the program
# sends it there).
start_case() {
  ACCOUNT="kvl$$-$1"
  retrying useradd -m -s /bin/sh "$ACCOUNT" || fail "useradd $ACCOUNT failed"
  printf '%s:%s\n' "$ACCOUNT" "$2" | retrying chpasswd || fail "chpasswd failed"
  HOMEDIR=$(getent passwd "$ACCOUNT" | cut -d: -f6)
  local fs1_hash
  fs1_hash=$(printf '%s\n' "$2" | "$HASH_TOOL") || fail "nwcalls-hash could not hash"
  cat >"$HOMEDIR/network.toml" <<EOF
[workstation]
home = "FS1"
login = "$ACCOUNT"
attachments = [{ server = "FS1" }, { server = "WORKSTATION" }]

[[servers]]
name = "FS1"
bindery = ["FS1", "WORKSTATION"]
users = [{ name = "$ACCOUNT", hash = "$fs1_hash" }]

[[servers]]
name = "WORKSTATION"
kind = "local"
answer_timeout = 3
EOF
  mkdir -m 700 "$HOMEDIR/runtime"
  chown -R "$ACCOUNT:" "$HOMEDIR"
  start_reader_buses "$HOMEDIR/runtime" as_user
}

# no_password_in FILE OLD NEW WHAT: neither password is in the file.
no_password_in() {
  ! grep -qaF -e "$2" -e "$3" "$1" || fail "$4 holds a password"
}

# watch_children PID OUT: for 6 seconds, copies the argv and environment of
# each child of PID to OUT.N.cmdline and OUT.N.environ (passwd, while it runs).
watch_children() {
  local n=0 child
  for _ in $(seq 300); do
    for child in $(pgrep -P "$1" || true); do
      [ -e "$2.$child.cmdline" ] && continue
      cat "/proc/$child/cmdline" >"$2.$child.cmdline" 2>/dev/null || true
      cat "/proc/$child/environ" >"$2.$child.environ" 2>/dev/null || true
      n=$((n + 1))
    done
    sleep 0.02
  done
}

# occurrences FILE TEXT: how often TEXT stands in FILE.
occurrences() { grep -aoF -- "$2" "$1" | wc -l; }

# run_case N PROGRAM-FOLDER OLD NEW EXPECTED-REPORT: one change through the
# program; sets REPORT_SEEN, PASSWD_SEEN (files of the children watched).
run_case() {
  local n=$1 folder=$2 old=$3 new=$4 expected=$5
  : >"$WORK/stderr.$n"
  as_user "$folder/kelvora-lite" 2>"$WORK/stderr.$n" &
  local runuser_pid=$!
  PROGRAM_PID=$runuser_pid
  local window
  window=$(wait_for_window "^Kelvora LITE - 2.0$") || fail "case $n: no main window; stderr: $(cat "$WORK/stderr.$n")"
  wait_for_x_focus "$window" || fail "case $n: the main window did not take the keyboard focus"
  local program
  program=$(pgrep -P "$runuser_pid" -x kelvora-lite) || fail "case $n: no program under runuser"
  tr '\0' '\n' <"/proc/$program/cmdline" >"$WORK/program.cmdline"
  tr '\0' '\n' <"/proc/$program/environ" >"$WORK/program.environ"
  rm -f "$WORK"/child.*
  watch_children "$program" "$WORK/child" &
  local watcher=$!
  xdotool type --delay 20 -- "$old"
  xdotool key Tab
  xdotool type --delay 20 -- "$new"
  xdotool key Tab
  xdotool type --delay 20 -- "$new"
  xdotool key Return
  local report
  report=$(wait_for_window "^Kelvora LITE$") || fail "case $n: no report; stderr: $(cat "$WORK/stderr.$n")"
  wait_for_x_focus "$report" || fail "case $n: the report did not take the keyboard focus"
  REPORT_SEEN=$(as_user /usr/bin/python3 "$WORK/bin/spoken.py" alert) || fail "case $n: the report is not on the bus"
  [ "$REPORT_SEEN" = "$expected" ] || fail "case $n: the report says '$REPORT_SEEN', expected '$expected'; stderr: $(cat "$WORK/stderr.$n")"
  # Not under AddressSanitizer (its shadow memory makes a dump take
  # minutes), nor without gdb's gcore (a package build's test tools).
  if [ "$n" = 1 ] && [ "$SANITIZED" != 1 ] && command -v gcore >/dev/null; then
    sleep 1
    timeout 60 gcore -o "$WORK/core" "$program" >"$WORK/gcore.log" 2>&1 || fail "gcore failed: $(cat "$WORK/gcore.log")"
    local core="$WORK/core.$program"
    [ "$(occurrences "$core" "$old")" = 1 ] ||
      fail "the core dump holds the old password $(occurrences "$core" "$old") times, its field once"
    [ "$(occurrences "$core" "$new")" = 2 ] ||
      fail "the core dump holds the new password $(occurrences "$core" "$new") times, its two fields twice"
    rm -f "$core"
  fi
  kill "$watcher" 2>/dev/null || true
  wait "$watcher" 2>/dev/null || true
  no_password_in "$WORK/program.cmdline" "$old" "$new" "the program's argv"
  no_password_in "$WORK/program.environ" "$old" "$new" "the program's environment"
  local f
  for f in "$WORK"/child.*; do
    [ -e "$f" ] || continue
    no_password_in "$f" "$old" "$new" "$(basename "$f") of a child of the program"
  done
  xdotool key Return
  wait_for_exit "$runuser_pid"
  [ "$EXIT_STATUS" = 0 ] || fail "case $n: exit status $EXIT_STATUS after OK; stderr: $(cat "$WORK/stderr.$n")"
  PROGRAM_PID=""
  left=$(pgrep -a -u "$ACCOUNT" | grep -v -e dbus-daemon -e at-spi || true)
  [ -z "$left" ] || fail "case $n: still running after the change: $left"
}

# shadow_holds PASSWORD: the account's shadow hash is that of PASSWORD.
shadow_holds() {
  local hash
  hash=$(getent shadow "$ACCOUNT" | cut -d: -f2)
  printf '%s\n' "$1" | "$HASH_TOOL" --as-typed --check "$hash"
}

# fs1_holds PASSWORD: FS1's stored hash is that of PASSWORD upper-cased.
fs1_holds() {
  local hash
  hash=$(python3 -c 'import sys, tomllib; print(tomllib.load(open(sys.argv[1], "rb"))["servers"][0]["users"][0]["hash"])' \
    "$HOMEDIR/network.toml")
  printf '%s\n' "$1" | "$HASH_TOOL" --check "$hash"
}

# passwd_seen: the argv and environment of passwd as it ran, which are the
# program's own choice: no argument, the C locale and a fixed PATH.
passwd_seen() {
  local f
  for f in "$WORK"/child.*.cmdline; do
    [ -e "$f" ] || continue
    [ "$(tr '\0' ' ' <"$f")" = "passwd " ] || continue
    [ "$(tr '\0' ' ' <"${f%.cmdline}.environ")" = "LC_ALL=C PATH=/usr/sbin:/usr/bin:/sbin:/bin " ] ||
      fail "passwd's environment: '$(tr '\0' ' ' <"${f%.cmdline}.environ")'"
    return 0
  done
  fail "passwd was not seen running: $(ls "$WORK"/child.* 2>/dev/null)"
}

start_xvfb 800x600
OLD='Old.Pass.41'
NEW='Fresh.Pass.72'

# 1. Changed on both; the shadow file and FS1 hold the new password.
start_case 1 "$OLD"
run_case 1 "$WORK/bin" "$OLD" "$NEW" "$(printf 'Password Changed on FS1\nPassword Changed on WORKSTATION')"
shadow_holds "$NEW" || fail "case 1: the shadow file does not hold the new password"
fs1_holds "$NEW" || fail "case 1: FS1 does not hold the new password"
stop_case

# 2. A wrong current password: pam_unix waits two seconds before it says
# so, long enough to read passwd's argv and environment.
start_case 2 "$OLD"
run_case 2 "$WORK/bin" "Not.The.One9" "$NEW" "$(printf 'Invalid Password on FS1\nInvalid Password on WORKSTATION')"
passwd_seen
shadow_holds "$OLD" || fail "case 2: the shadow file changed"
grep -q "nwcalls: WORKSTATION: passwd: Authentication token manipulation error" "$WORK/stderr.2" ||
  fail "case 2: passwd's words are not on standard error: $(cat "$WORK/stderr.2")"
stop_case

# 3. Too short for passwd, not for FS1: one line each.
start_case 3 "$OLD"
run_case 3 "$WORK/bin" "$OLD" "abc" "$(printf 'Password Changed on FS1\nPassword Too Short on WORKSTATION')"
shadow_holds "$OLD" || fail "case 3: the shadow file changed"
fs1_holds "abc" || fail "case 3: FS1 does not hold the new password"
stop_case

# 4. A passwd that never answers once the new password is retyped (the
# stand-in, which ignores SIGTERM): after answer_timeout it is killed, and
# the line claims only what is known.
start_case 4 "$OLD"
run_case 4 "$WORK/stand-in" "$OLD" "$NEW" "$(printf 'Password Changed on FS1\nPassword May Have Changed on WORKSTATION')"
shadow_holds "$OLD" || fail "case 4: the shadow file changed"
stop_case

echo "4 passed, 0 failed"
