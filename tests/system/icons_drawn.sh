#!/usr/bin/env bash
# The committed pictures and icons are what resources/generate.py draws: a
# change to the script without regenerating (or a hand-edited file) shows.
RESOURCES=$1
source "$(dirname "$0")/../harness/lib.bash"
python3 "$RESOURCES/generate.py" --out "$WORK/drawn"
count=0
while IFS= read -r -d '' made; do
  name=${made#"$WORK/drawn"/}
  cmp -s "$made" "$RESOURCES/$name" || fail "$name differs from what generate.py draws"
  count=$((count + 1))
done < <(find "$WORK/drawn" -type f -print0)
[ "$count" -ge 17 ] || fail "generate.py wrote only $count files"
echo "1 passed, 0 failed ($count files)"
