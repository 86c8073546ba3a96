#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Skips what is there; uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-ttf-dev libx11-dev libfontconfig-dev fonts-dejavu-core
  libpng-dev libtomlplusplus-dev libcrypt-dev libldap-dev
  googletest libgtest-dev libgmock-dev
  xvfb xdotool x11-utils imagemagick
  libwayland-dev weston openbox libxdamage1 libegl1 libgl1-mesa-dri
  slapd ldap-utils openssl python3
  clang-format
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
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
