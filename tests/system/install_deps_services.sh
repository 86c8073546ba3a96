#!/usr/bin/env bash
# Runs scripts/install-deps.sh (test) inside a fresh Debian root and checks
# that every service enabled before is still enabled afterwards, and that the
# test daemons it installed are not. Needs root and the Debian mirror, and
# takes minutes, so it is not part of `make test`:
#
#   debootstrap bookworm ROOT http://deb.debian.org/debian
#   tests/system/install_deps_services.sh ROOT
root=${1:?usage: $0 DEBIAN-ROOT}
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/tests/harness/lib.bash"

# The services enabled at boot: init-script start links and systemd wants.
enabled() {
  { find "$root"/etc/rc[2-5S].d -name 'S*' -printf '%f\n' 2>/dev/null | sed 's/^S[0-9]*//'
    find "$root"/etc/systemd/system -path '*.wants/*' -printf '%f\n' 2>/dev/null; } | sort -u
}

mounted=()
at_exit 'for m in "${mounted[@]}"; do umount "$m" 2>/dev/null || true; done'
mount --bind /proc "$root/proc" && mounted+=("$root/proc")
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/tmp/kelvora"
cp "$top/scripts/install-deps.sh" "$root/tmp/kelvora/"

enabled >"$root/tmp/kelvora/before"
chroot "$root" /tmp/kelvora/install-deps.sh test
enabled >"$root/tmp/kelvora/after"

lost=$(comm -23 "$root/tmp/kelvora/before" "$root/tmp/kelvora/after")
[ -z "$lost" ] || fail "services no longer enabled: $lost"
# A service that came in as a dependency (dbus, say) is enabled as its
# package wants, not disabled with the daemons.
for script in "$root"/etc/init.d/*; do
  name=${script##*/}
  case "$name" in slapd | krb5-kdc | krb5-admin-server | smbd | nmbd | samba-ad-dc | README | rc | rcS | skeleton) continue ;; esac
  if ls "$root"/etc/rc[2-5].d/K[0-9][0-9]"$name" >/dev/null 2>&1 && ! ls "$root"/etc/rc[2-5].d/S[0-9][0-9]"$name" >/dev/null 2>&1; then
    fail "$name was disabled at boot"
  fi
done
for daemon in slapd krb5-kdc krb5-admin-server smbd nmbd samba-ad-dc; do
  grep -qx "$daemon\(.service\)\?" "$root/tmp/kelvora/after" && fail "$daemon is enabled at boot"
done
[ ! -e "$root/usr/sbin/policy-rc.d" ] || fail "policy-rc.d left behind"
echo "enabled before and after: $(wc -l <"$root/tmp/kelvora/before") services; test daemons disabled"
