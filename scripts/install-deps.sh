#!/usr/bin/env bash
# Installs the Debian packages the project needs; skips what is there; uses
# sudo when not run as root.
#
#   scripts/install-deps.sh run    building and running the program
#   scripts/install-deps.sh test   that, and the tools the tests use
#   scripts/install-deps.sh deb    building the Debian package (with the
#                                  test tools unless DEB_BUILD_OPTIONS
#                                  has nocheck)
#
# Some test tools are daemons (slapd, the Kerberos KDC and kadmin, Samba),
# which the tests start themselves on loopback. Those, and only those, are
# kept from starting as system services and disabled at boot when this script
# installs them.
set -euo pipefail

run=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libfreetype-dev libx11-dev libfontconfig-dev fonts-dejavu-core
  libtomlplusplus-dev libcrypt-dev libldap-dev libkrb5-dev
  libdbus-1-dev libatspi2.0-dev zlib1g-dev
  libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev   # the Wayland host
  passwd libpam-modules-bin   # the local account: passwd, and unix_chkpwd to settle an unknown outcome
)

test=(
  googletest libgtest-dev libgmock-dev libpng-dev
  xvfb xdotool x11-utils imagemagick xclip openbox libxcb1-dev libxss-dev
  weston libweston-10-dev libxdamage1
  sway wtype grim wl-clipboard   # the tests on sway: keys, pictures, the clipboard
  slapd ldap-utils openssl python3
  krb5-kdc krb5-admin-server krb5-user libkrb5-dev
  samba samba-ad-provision samba-dsdb-modules samba-vfs-modules ldb-tools
  clang-format
  desktop-file-utils appstream groff-base man-db
  dbus at-spi2-core python3-gi gir1.2-atspi-2.0
  clang libclang-rt-14-dev   # make fuzz (libFuzzer)
  procps                     # ps: the local account's tests, that nothing of a change outlives it
  gdb                        # gcore: the test that no password outlives the report
)

# Building the Debian package: debhelper and lintian, and the test tools
# unless the build is told nocheck.
deb=(debhelper dpkg-dev lintian)

case "${1:-}" in
  run) packages=("${run[@]}") ;;
  test) packages=("${run[@]}" "${test[@]}") ;;
  deb)
    packages=("${run[@]}" "${deb[@]}")
    [[ " ${DEB_BUILD_OPTIONS:-} " == *" nocheck "* ]] || packages+=("${test[@]}")
    ;;
  *) echo "usage: $0 run|test|deb" >&2; exit 2 ;;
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

# The test daemons, which the tests start themselves on loopback, by package
# and by the names of their services. Debian would run them as system
# services: while installing they do not start, and afterwards those this run
# installed are disabled at boot. Every other service (dbus, which comes in as
# a dependency, for one) starts and stays enabled as its package wants.
daemon_packages=(slapd krb5-kdc krb5-admin-server samba)
daemon_services='slapd|krb5-kdc|krb5-admin-server|smbd|nmbd|samba|samba-ad-dc'

# An existing policy is the machine's own and stays as it is (unless an
# interrupted run of this script left it).
marker='kelvora-lite install-deps.sh'
if [ ! -e "$policy" ] || grep -q "$marker" "$policy"; then
  cat <<POLICY | "${sudo[@]}" tee "$policy" >/dev/null
#!/bin/sh
# $marker: the test daemons do not start while installing
while [ \$# -gt 0 ]; do case "\$1" in --*) shift ;; *) break ;; esac; done
case "\$1" in $daemon_services) exit 101 ;; esac
exit 0
POLICY
  "${sudo[@]}" chmod 755 "$policy"
  trap '"${sudo[@]}" rm -f "$policy"' EXIT
fi

echo "installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"

# Nor do they start at boot: the services of the daemon packages this run
# installed are disabled (init scripts and systemd units alike). A daemon the
# machine had before is left as it was.
for p in "${missing[@]}"; do
  [[ " ${daemon_packages[*]} " == *" $p "* ]] || continue
  dpkg -L "$p" 2>/dev/null | while read -r file; do
    case "$file" in
      /etc/init.d/*) "${sudo[@]}" update-rc.d "${file#/etc/init.d/}" disable >/dev/null 2>&1 || true ;;
      /lib/systemd/system/*.service | /usr/lib/systemd/system/*.service) "${sudo[@]}" systemctl disable "${file##*/}" >/dev/null 2>&1 || true ;;
    esac
  done
done
