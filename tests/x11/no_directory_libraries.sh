#!/usr/bin/env bash
# On a real X server: the program on the demo network, whose servers are all
# embedded, has none of the directory transport's libraries in its memory
# (libldap, liblber, GnuTLS, SASL, the directory module itself).
PROGRAM=$1
source "$(dirname "$0")/lib.bash"

start_xvfb 800x600
start_on_demo_network "$PROGRAM"
mapped=$(grep -o -E 'lib(ldap|lber|gnutls|sasl2)[^ ]*|/directory\.so' "/proc/$PROGRAM_PID/maps" | sort -u | tr '\n' ' ' || true)
[ -z "$mapped" ] || fail "loaded on the demo network: $mapped"
echo "1 passed, 0 failed"
