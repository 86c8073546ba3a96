#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Skips what is there; uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-ttf-dev libx11-dev libfontconfig-dev fonts-dejavu-core
  libpng-dev libtomlplusplus-dev libcrypt-dev libldap-dev
  googletest libgtest-dev libgmock-dev
  xvfb xdotool x11-utils imagemagick xclip openbox
  slapd ldap-utils openssl python3
  krb5-kdc krb5-admin-server krb5-user libkrb5-dev
  samba samba-ad-provision samba-dsdb-modules samba-vfs-modules ldb-tools
  clang-format
  libdbus-1-dev libatspi2.0-dev dbus at-spi2-core python3-gi gir1.2-atspi-2.0
  clang libclang-rt-14-dev   # make fuzz (libFuzzer)
  passwd                     # useradd, for the tests that race a second user
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
# The servers the tests start themselves (slapd, krb5kdc, kadmind, samba)
# must not start, or stay enabled, as system services when installed: a
# policy-rc.d that refuses every start while installing, removed afterwards.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  "${sudo[@]}" sh -c "printf '#!/bin/sh\nexit 101\n' > $policy && chmod 755 $policy"
  trap '"${sudo[@]}" rm -f "$policy"' EXIT
fi
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
# ...and the units of those just installed are left disabled.
units=()
for p in "${missing[@]}"; do
  case "$p" in
    slapd | krb5-kdc | krb5-admin-server) units+=("$p") ;;
    samba) units+=(smbd nmbd samba-ad-dc) ;;
  esac
done
if [ ${#units[@]} -gt 0 ] && command -v systemctl >/dev/null; then
  "${sudo[@]}" systemctl disable --quiet "${units[@]}" 2>/dev/null || true
fi
