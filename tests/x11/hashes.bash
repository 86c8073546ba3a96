# Shared by the tests that look at stored passwords: the hash tool beside
# the program, and the hashes a network description holds. Needs PROGRAM
# set (or NWCALLS_HASH) and lib.bash sourced.

HASH_TOOL=${NWCALLS_HASH:-$(dirname "$PROGRAM")/nwcalls/nwcalls-hash}
[ -x "$HASH_TOOL" ] || fail "nwcalls-hash not found at $HASH_TOOL (build it, or set NWCALLS_HASH)"

# The demo network's copy in the test's state folder (XDG_STATE_HOME is
# $WORK/state).
STATE="$WORK/state/kelvora-lite/network.toml"

# hash_of PASSWORD: a fresh hash of it (a salt of its own each time), as a
# description holds it.
hash_of() { printf '%s\n' "$1" | "$HASH_TOOL"; }

# stored_hashes FILE: "SERVER HASH" for the user GUEST on each server of the
# description, in the file's order.
stored_hashes() {
  python3 - "$1" <<'PY'
import sys, tomllib
with open(sys.argv[1], "rb") as f:
    network = tomllib.load(f)
for server in network["servers"]:
    for user in server.get("users", []):
        if user["name"].upper() == "GUEST":
            print(server["name"], user["hash"])
PY
}

# hash_on SERVER [FILE]: GUEST's hash on that server in the description
# (the state copy unless told).
hash_on() { stored_hashes "${2:-$STATE}" | awk -v s="$1" '$1 == s {print $2}'; }

# matches PASSWORD HASH: whether PASSWORD hashes to HASH.
matches() { printf '%s\n' "$1" | "$HASH_TOOL" --check "$2"; }
