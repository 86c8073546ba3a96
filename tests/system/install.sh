#!/usr/bin/env bash
# Installs the build into a staging folder as a packager would
# (DESTDIR=... cmake --install BUILD --prefix /usr) and checks what a
# desktop gets: every file in its place, the desktop entry, the AppStream
# description and the manual pages passing their validators, and the
# installed program running from the stage on a real X server and on a real
# Wayland compositor.
CMAKE=$1
BUILD=$2
# shellcheck source=../wayland/lib.bash
source "$(dirname "$3")/../wayland/lib.bash"
# The build's settings: where libraries go (lib, or lib/x86_64-linux-gnu as
# Debian has it), whether the directory module is built, whether the
# licence goes with the documentation.
setting() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"; }
LIBDIR=$(setting CMAKE_INSTALL_LIBDIR)
SOURCE=$(cd "$(dirname "$3")/../.." && pwd)

STAGE="$WORK/stage"
DESTDIR="$STAGE" "$CMAKE" --install "$BUILD" --prefix /usr >"$WORK/install.log" ||
  fail "cmake --install failed: $(cat "$WORK/install.log")"
USR="$STAGE/usr"

expected=(
  bin/kelvora-lite bin/nwcalls-hash
  share/applications/kelvora-lite.desktop
  share/metainfo/io.github.kelvora.KelvoraLite.metainfo.xml
  share/icons/hicolor/scalable/apps/kelvora-lite.svg
  share/man/man1/kelvora-lite.1 share/man/man1/nwcalls-hash.1
  share/doc/kelvora-lite/README.md
  share/doc/kelvora-lite/examples/network.toml
)
[ "$(setting KELVORA_LDAP)" = ON ] && expected+=("$LIBDIR/kelvora-lite/directory.so")
[ "$(setting KELVORA_INSTALL_LICENSE)" = ON ] && expected+=(share/doc/kelvora-lite/LICENSE)
# Every document the READMEs link to, where the link points in the
# installed copy.
for readme in README.md nwcalls/README.md; do
  folder=$(dirname "$readme")
  for link in $(grep -o '](\([^)#:]*\.md\)' "$SOURCE/$readme" | sed 's/^](//; s/)$//' | sort -u); do
    expected+=("share/doc/kelvora-lite/$(realpath -m --relative-to=. "$folder/$link")")
  done
done
for size in 16 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/kelvora-lite.png")
done
for f in "${expected[@]}"; do
  [ -f "$USR/$f" ] || fail "not installed: /usr/$f; installed: $(cd "$STAGE" && find . -type f)"
done
[ -x "$USR/bin/kelvora-lite" ] && [ -x "$USR/bin/nwcalls-hash" ] || fail "the programs are not executable"
# The tests' screenshot writer stays out of the program.
! readelf -d "$USR/bin/kelvora-lite" | grep -q 'NEEDED.*libpng' || fail "the program links libpng"
pass

# Each PNG is as large as its folder says.
for size in 16 32 48 64 128 256; do
  read -r w h < <(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(*struct.unpack(">II", d[16:24]))' \
    "$USR/share/icons/hicolor/${size}x${size}/apps/kelvora-lite.png")
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "the ${size}x${size} icon is ${w}x${h}"
done
pass

desktop-file-validate "$USR/share/applications/kelvora-lite.desktop" >"$WORK/desktop.log" 2>&1 ||
  fail "desktop-file-validate: $(cat "$WORK/desktop.log")"
grep -qx 'StartupWMClass=kelvora-lite' "$USR/share/applications/kelvora-lite.desktop" || fail "no StartupWMClass"
appstreamcli validate --no-net "$USR/share/metainfo/io.github.kelvora.KelvoraLite.metainfo.xml" >"$WORK/appstream.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$WORK/appstream.log")"
pass

# Manual pages: formatted by man without a warning, and by groff with every
# warning on (as lintian checks them).
for page in kelvora-lite nwcalls-hash; do
  file="$USR/share/man/man1/$page.1"
  MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$file" >"$WORK/$page.txt" 2>"$WORK/$page.err" || fail "man -l $page failed"
  [ ! -s "$WORK/$page.err" ] || fail "man -l $page warns: $(cat "$WORK/$page.err")"
  LC_ALL=C.UTF-8 groff -ww -man -Tutf8 -z "$file" 2>"$WORK/$page.groff" || fail "groff $page failed"
  [ ! -s "$WORK/$page.groff" ] || fail "groff -ww $page warns: $(cat "$WORK/$page.groff")"
  grep -q "^NAME" "$WORK/$page.txt" || fail "$page has no NAME section"
done
for word in XDG_CONFIG_DIRS KELVORA_SCALE WAYLAND_DISPLAY --check active-directory "passwd(1)" AT-SPI "EXIT STATUS"; do
  grep -q -- "$word" "$WORK/kelvora-lite.txt" || fail "kelvora-lite(1) does not say $word"
done
grep -q "/usr/share/doc/kelvora-lite/nwcalls/README.md" "$WORK/kelvora-lite.txt" ||
  fail "kelvora-lite(1) does not name the installed documentation"
pass

# The installed program, from the stage, on the demo network: its window
# appears, carries the class the desktop entry names, and Escape ends it
# with status 0.
start_xvfb 800x600
export XDG_STATE_HOME="$WORK/state" XDG_CONFIG_HOME="$WORK/config" XDG_CONFIG_DIRS="$WORK/xdg"
unset NWCALLS_CONFIG
(cd / && exec "$USR/bin/kelvora-lite") 2>"$WORK/stderr" &
PROGRAM_PID=$!
id=$(wait_for_window "^Kelvora LITE - 2.0$") || fail "no main window; stderr: $(cat "$WORK/stderr")"
xprop -id "$id" WM_CLASS | grep -q '"kelvora-lite"' || fail "WM_CLASS is $(xprop -id "$id" WM_CLASS)"
wait_for_x_focus "$id" || fail "the program did not take the keyboard focus"
xdotool key Escape
expect_exit 0 "after Escape"
[ -f "$WORK/state/kelvora-lite/network.toml" ] || fail "the demo copy was not made"
pass
stop_xvfb

# The installed program on Wayland, given only WAYLAND_DISPLAY: its window
# appears through the layer's own Wayland host, which loads no EGL, GL,
# Mesa or Vulkan library; nothing stands in for one any more.
start_weston
(cd / && exec env -u DISPLAY "$USR/bin/kelvora-lite") 2>"$WORK/stderr" &
PROGRAM_PID=$!
wait_for_active_window 500 275 >/dev/null || fail "no main window on the compositor; stderr: $(cat "$WORK/stderr")"
maps=$(awk '{print $6}' "/proc/$PROGRAM_PID/maps" | sort -u)
gl=$(grep -E 'libEGL|libGL|libglapi|mesa|/dri/|libvulkan|vulkan-loader' <<<"$maps" || true)
[ -z "$gl" ] || fail "the installed program loaded the GL or Vulkan stack on Wayland: $gl"
[ -z "$(find "$STAGE" -name '*vulkan*')" ] || fail "a Vulkan loader is installed: $(find "$STAGE" -name '*vulkan*')"
xdotool key Escape
expect_exit 0 "on Wayland, after Escape"
pass

echo "$passed passed, 0 failed"
