# Shared by the X server tests that look at stored passwords: the hash tool
# beside the program, and the hashes a network description holds.
# Needs PROGRAM set and lib.bash sourced.

HASH_TOOL=${NWCALLS_HASH:-$(dirname "$PROGRAM")/nwcalls/nwcalls-hash}
[ -x "$HASH_TOOL" ] || fail "nwcalls-hash not found at $HASH_TOOL (build it, or set NWCALLS_HASH)"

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

# matches PASSWORD HASH: whether PASSWORD hashes to HASH.
matches() { printf '%s\n' "$1" | "$HASH_TOOL" --check "$2"; }
