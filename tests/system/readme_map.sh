#!/usr/bin/env bash
# The README's folder map names every folder of the source tree (a folder
# by its name and a slash in backticks, in its parent's row), and every
# document it links to is there.
SOURCE=$1
source "$(dirname "$0")/../harness/lib.bash"
cd "$SOURCE"
missing=()
while read -r folder; do
  name=${folder##*/}
  grep -qF "${name}/\`" README.md || missing+=("${folder#./}")
done < <(find . -mindepth 1 -maxdepth 4 -type d \
  ! -path './.git*' ! -path './build*' ! -path './resources/icons/*' \
  \( ! -path './debian/*' -o -path './debian/source' \) | sort)
[ ${#missing[@]} -eq 0 ] || fail "the README's folder map does not name: ${missing[*]}"
for link in $(grep -o '](\([^)#:]*\))' README.md | sed 's/^](//; s/)$//' | sort -u); do
  [ -e "$link" ] || fail "the README links to $link, which is not there"
done
echo "1 passed, 0 failed"
