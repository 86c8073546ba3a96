#!/usr/bin/env bash
# Installs the Debian packages the project needs; skips what is there; uses
# sudo when not run as root.
#
#   scripts/install-deps.sh run    building and running the program
#   scripts/install-deps.sh test   that, and the tools the tests use
#
# Some test tools are daemons (slapd and the like), which the tests start
# themselves on loopback. Debian would start them as system services and
# enable them at boot: while installing, a policy-rc.d that exits 101 keeps
# every service from starting, and afterwards the services of the packages
# installed here are disabled.
set -euo pipefail

run=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libfreetype-dev libx11-dev libfontconfig-dev fonts-dejavu-core
  libtomlplusplus-dev libcrypt-dev libldap-dev libkrb5-dev
  libdbus-1-dev libatspi2.0-dev zlib1g-dev
  libwayland-dev libegl1 libgl1-mesa-dri   # SDL's renderer, where a video driver has no window surface
)

test=(
  googletest libgtest-dev libgmock-dev libpng-dev
  xvfb xdotool x11-utils imagemagick xclip openbox libxcb1-dev libxss-dev
  weston libweston-10-dev libxdamage1
  slapd ldap-utils openssl python3
  krb5-kdc krb5-admin-server krb5-user libkrb5-dev
  samba samba-ad-provision samba-dsdb-modules samba-vfs-modules ldb-tools
  clang-format
  desktop-file-utils appstream groff-base man-db
  dbus at-spi2-core python3-gi gir1.2-atspi-2.0
  clang libclang-rt-14-dev   # make fuzz (libFuzzer)
  passwd                     # useradd, for the tests that race a second user
)

case "${1:-}" in
  run) packages=("${run[@]}") ;;
  test) packages=("${run[@]}" "${test[@]}") ;;
  *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
policy=/usr/sbin/policy-rc.d

# No service starts while installing. An existing policy is the machine's
# own and stays as it is (unless an interrupted run of this script left it).
marker='kelvora-lite install-deps.sh'
if [ ! -e "$policy" ] || grep -q "$marker" "$policy"; then
  printf '#!/bin/sh\n# %s: no service starts while installing\nexit 101\n' "$marker" |
    "${sudo[@]}" tee "$policy" >/dev/null
  "${sudo[@]}" chmod 755 "$policy"
  trap '"${sudo[@]}" rm -f "$policy"' EXIT
fi

echo "installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"

# Nor does any start at boot: the services the new packages brought are
# disabled (init scripts and systemd units alike).
for p in "${missing[@]}"; do
  dpkg -L "$p" 2>/dev/null | while read -r file; do
    case "$file" in
      /etc/init.d/*) "${sudo[@]}" update-rc.d "${file#/etc/init.d/}" disable >/dev/null 2>&1 || true ;;
      /lib/systemd/system/*.service | /usr/lib/systemd/system/*.service) "${sudo[@]}" systemctl disable "${file##*/}" >/dev/null 2>&1 || true ;;
    esac
  done
done
