#!/usr/bin/env bash
# Changing a password on eight directory servers: the client library against
# eight runs of ldappasswd. Usage: bench/ldap_change.sh BUILD-DIR [ROUNDS]
# (BUILD-DIR as configured by cmake; the benchmark target is built first).
set -euo pipefail
BUILD=${1:?usage: bench/ldap_change.sh BUILD-DIR [ROUNDS]}
ninja -C "$BUILD" ldap_change_bench >/dev/null
exec "$BUILD/tests/ldap/ldap_change_bench" "${2:-9}"
