#!/usr/bin/env bash
# nwcalls-hash: it hashes the password upper-cased as the program sends it
# (bytes 0x61-0x7A and 0xE0-0xFE lose bit 0x20), or as typed with
# --as-typed; it refuses an empty or over-long password; and on a terminal
# it prompts without echoing what is typed.
TOOL=$1
source "$(dirname "$0")/../harness/lib.bash"

# matches PASSWORD HASH [--as-typed]: the tool's --check of the bytes given.
matches() { printf '%b\n' "$1" | "$TOOL" ${3:-} --check "$2"; }

hash=$(printf 'demo\n' | "$TOOL") || fail "no hash of demo"
[[ $hash == '$y$'* ]] || fail "not a yescrypt hash: $hash"
matches 'DEMO' "$hash" --as-typed || fail "the hash of demo is not of DEMO"
! matches 'demo' "$hash" --as-typed || fail "the hash of demo is of demo as typed"
matches 'dEmO' "$hash" || fail "--check does not upper-case"
pass

# Latin-1: 0xE9 becomes 0xC9, 0xF7 becomes 0xD7 (the rule's range, though
# not a letter), 0xFF stays.
hash=$(printf '\xe9\xf7\xff\n' | "$TOOL") || fail "no hash of the Latin-1 bytes"
matches '\xc9\xd7\xff' "$hash" --as-typed || fail "Latin-1 bytes not upper-cased by the rule"
hash=$(printf 'Mixed\xe9\n' | "$TOOL" --as-typed) || fail "no hash with --as-typed"
matches 'Mixed\xe9' "$hash" --as-typed || fail "--as-typed changed the bytes"
! matches 'MIXED\xc9' "$hash" --as-typed || fail "--as-typed upper-cased"
pass

for input in '\n' '' "$(head -c 300 /dev/zero | tr '\0' 'a')\n"; do
  status=0
  out=$(printf "$input" | "$TOOL" 2>"$WORK/err") || status=$?
  err=$(cat "$WORK/err")
  [ "$status" = 1 ] || fail "status $status for a refused password"
  [ -z "$out" ] || fail "printed '$out' for a refused password"
  [[ $err == *"empty"* || $err == *"longer than"* ]] || fail "no reason given: $err"
done
pass

status=0; "$TOOL" --bogus </dev/null 2>/dev/null || status=$?
[ "$status" = 2 ] || fail "status $status for wrong arguments"
pass

# On a terminal: a prompt, no echo of the password, a hash of it.
python3 - "$TOOL" <<'PY' || fail "terminal check failed"
import os, pty, sys
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], [sys.argv[1]])
out = b""
while b"Password:" not in out:
    out += os.read(fd, 1024)
os.write(fd, b"secretword\n")
while True:
    try:
        chunk = os.read(fd, 1024)
    except OSError:
        break
    if not chunk:
        break
    out += chunk
_, status = os.waitpid(pid, 0)
if status != 0 or b"secretword" in out or b"$y$" not in out:
    sys.exit("status %d, output %r" % (status, out))
PY
pass

echo "$passed passed, 0 failed"
