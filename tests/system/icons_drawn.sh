#!/usr/bin/env bash
# The committed pictures and icons are what resources/generate.py draws: a
# change to the script without regenerating (or a hand-edited file) shows.
set -euo pipefail
RESOURCES=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
python3 "$RESOURCES/generate.py" --out "$WORK"
count=0
while IFS= read -r -d '' made; do
  name=${made#"$WORK"/}
  cmp -s "$made" "$RESOURCES/$name" || { echo "FAIL: $name differs from what generate.py draws" >&2; exit 1; }
  count=$((count + 1))
done < <(find "$WORK" -type f -print0)
[ "$count" -ge 17 ] || { echo "FAIL: generate.py wrote only $count files" >&2; exit 1; }
echo "1 passed, 0 failed ($count files)"
