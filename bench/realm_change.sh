#!/usr/bin/env bash
# One password change on a Kerberos realm and on an Active Directory domain:
# the client library against kpasswd (from a pipe) and ldapmodify; and on a
# realm whose first KDC never answers, against kpasswd given the same KDCs
# (it fails when the library takes longer there).
# Usage: bench/realm_change.sh BUILD-DIR [ROUNDS] (BUILD-DIR as configured
# by cmake; the benchmark target is built first).
set -euo pipefail
BUILD=${1:?usage: bench/realm_change.sh BUILD-DIR [ROUNDS]}
ninja -C "$BUILD" realm_change_bench >/dev/null
exec "$BUILD/tests/ad/realm_change_bench" "${2:-9}"
