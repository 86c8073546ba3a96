#!/usr/bin/env bash
# The accessibility bridge's cost at start-up and when idle, beside a start
# with no bus (and a reference build without the bridge when given).
# Usage: bench/atspi.sh PATH-TO-kelvora-lite [REFERENCE-kelvora-lite] [RUNS]
set -euo pipefail
exec /usr/bin/python3 "$(dirname "$0")/atspi.py" "$@"
