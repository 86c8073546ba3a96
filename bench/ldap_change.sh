#!/usr/bin/env bash
# Changing a password on eight directory servers: the client library beside
# the floor (bind + password modify on open links, nothing checked) and
# eight runs of ldappasswd, with what the check of each success costs.
# Fails (status 2) when the library takes more than twice the floor or less
# than five times faster than ldappasswd. Usage: bench/ldap_change.sh BUILD-DIR [ROUNDS]
# (BUILD-DIR as configured by cmake; the benchmark target is built first).
set -euo pipefail
BUILD=${1:?usage: bench/ldap_change.sh BUILD-DIR [ROUNDS]}
ninja -C "$BUILD" ldap_change_bench >/dev/null
exec "$BUILD/tests/ldap/ldap_change_bench" "${2:-9}"
