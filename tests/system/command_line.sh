#!/usr/bin/env bash
# The program's command line, with no display at all: --help and --version
# answer on standard output with status 0; a command line it does not take
# gets the usage on standard error and status 2; --check prints a line per
# server of the description, ends 0 only when every one is usable, and
# changes nothing (not even the demo copy is made).
PROGRAM=$1
NWCALLS_HASH=$2
source "$(dirname "$0")/../harness/lib.bash"
source "$(dirname "$0")/../x11/hashes.bash"

# run ARG...: the program with no display and the test's own folders; sets
# STATUS, OUT and ERR.
run() {
  STATUS=0
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_STATE_HOME="$WORK/state" XDG_CONFIG_HOME="$WORK/config" \
    XDG_CONFIG_DIRS="$WORK/xdg" NWCALLS_CONFIG= "$PROGRAM" "$@" >"$WORK/out" 2>"$WORK/err" || STATUS=$?
  OUT=$(cat "$WORK/out")
  ERR=$(cat "$WORK/err")
}

run --help
[ "$STATUS" = 0 ] || fail "--help ended with $STATUS: $ERR"
[[ $OUT == "Usage: kelvora-lite "* ]] || fail "--help does not begin with the usage: $OUT"
grep -q -- '--check \[FILE\]' <<<"$OUT" || fail "--help does not name --check"
grep -q 'XDG_CONFIG_DIRS' <<<"$OUT" || fail "--help does not say where the description is looked for"
[ -z "$ERR" ] || fail "--help wrote to standard error: $ERR"
run --version
[ "$STATUS" = 0 ] && [ "$OUT" = "kelvora-lite 2.0" ] || fail "--version: status $STATUS, '$OUT'"
pass

while read -r args; do
  # shellcheck disable=SC2086
  run $args
  [ "$STATUS" = 2 ] || fail "'$args' ended with $STATUS, not 2"
  [ -z "$OUT" ] || fail "'$args' wrote to standard output: $OUT"
  grep -q '^Usage: kelvora-lite' <<<"$ERR" || fail "'$args' gave no usage: $ERR"
done <<'ARGS'
--bogus
-h
extra
--help more
--check one two
ARGS
pass

# The demo network, found by the search: a line each, the one attachment
# the demo marks as not answering makes the status 1, and no copy is made.
run --check
[ "$STATUS" = 1 ] || fail "--check on the demo network ended with $STATUS: $OUT $ERR"
grep -qx 'KELVORA_FS1: usable (embedded), user GUEST found' <<<"$OUT" || fail "no line for KELVORA_FS1: $OUT"
grep -qx 'KELVORA_ARCHIVE: not usable: the description marks it not in use' <<<"$OUT" ||
  fail "no line for KELVORA_ARCHIVE: $OUT"
[ ! -e "$WORK/state/kelvora-lite/network.toml" ] || fail "--check made the demo copy"
pass

# A description of one good server and one unreachable one, named on the
# command line: status 1, the good one usable, the other not, the file as
# it was.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
hash=$(hash_of SECRET)
cat >"$WORK/network.toml" <<TOML
[workstation]
home = "FS1"
login = "ALICE"
attachments = [{ server = "FS1" }, { server = "FS2" }]

[[servers]]
name = "FS1"
bindery = ["FS1", "FS2"]
users = [{ name = "ALICE", hash = "$hash" }]

[[servers]]
name = "FS2"
kind = "directory"
uri = "ldap://127.0.0.1:$port/"
user_base = "ou=people,dc=fs2,dc=test"
connect_timeout = 2
TOML
cp "$WORK/network.toml" "$WORK/before.toml"
run --check "$WORK/network.toml"
[ "$STATUS" = 1 ] || fail "--check with an unreachable server ended with $STATUS: $OUT $ERR"
[ "$(sed -n 1p <<<"$OUT")" = "description: $WORK/network.toml, user ALICE, home server FS1" ] ||
  fail "first line: $OUT"
grep -qx 'FS1: usable (embedded), user ALICE found' <<<"$OUT" || fail "FS1 not usable: $OUT"
grep -q "^FS2: not usable: cannot connect to ldap://127.0.0.1:$port/" <<<"$OUT" || fail "FS2 not refused: $OUT"
[ "$(wc -l <<<"$OUT")" = 3 ] || fail "not one line a server: $OUT"
cmp -s "$WORK/network.toml" "$WORK/before.toml" || fail "--check changed the description"
pass

# The good one and the workstation's own account: status 0, the account
# named as the user running the program has it.
sed -i 's/attachments = .*/attachments = [{ server = "FS1" }, { server = "LOGIN" }]/' "$WORK/network.toml"
printf '\n[[servers]]\nname = "LOGIN"\nkind = "local"\n' >>"$WORK/network.toml"
run --check "$WORK/network.toml"
[ "$STATUS" = 0 ] || fail "--check with every server usable ended with $STATUS: $OUT"
grep -qx "LOGIN: usable (/usr/bin/passwd, the login account), user $(id -un) found" <<<"$OUT" ||
  fail "no line for the login account: $OUT"
# A bad description: status 1 and its reason.
echo 'home = ' >"$WORK/bad.toml"
run --check "$WORK/bad.toml"
[ "$STATUS" = 1 ] && [[ $OUT == "description: cannot be used: $WORK/bad.toml"* ]] ||
  fail "a bad description: status $STATUS, '$OUT'"
pass

echo "$passed passed, 0 failed"
