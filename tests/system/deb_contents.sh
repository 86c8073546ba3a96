#!/usr/bin/env bash
# Checks what the Debian package holds: the program, the hash tool, the
# directory module, the desktop entry, the AppStream description, both
# manual pages, the icons and the copyright file, and no second licence.
set -euo pipefail
deb=${1:?usage: $0 PACKAGE.deb}
contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
expected=(
  /usr/bin/kelvora-lite /usr/bin/nwcalls-hash
  "/usr/lib/$multiarch/kelvora-lite/directory.so"
  /usr/share/applications/kelvora-lite.desktop
  /usr/share/metainfo/io.github.kelvora.KelvoraLite.metainfo.xml
  /usr/share/man/man1/kelvora-lite.1.gz /usr/share/man/man1/nwcalls-hash.1.gz
  /usr/share/icons/hicolor/scalable/apps/kelvora-lite.svg
  /usr/share/doc/kelvora-lite/copyright
)
for size in 16 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/kelvora-lite.png")
done
missing=0
for f in "${expected[@]}"; do
  grep -qxF "$f" <<<"$contents" || { echo "not in the package: $f" >&2; missing=1; }
done
if grep -q '^/usr/share/doc/kelvora-lite/LICENSE' <<<"$contents"; then
  echo "the package carries the licence twice (LICENSE beside copyright)" >&2
  missing=1
fi
[ "$missing" = 0 ] && echo "the package holds all ${#expected[@]} expected files"
exit "$missing"
