#!/usr/bin/env bash
# On a real X server: a password change from the keyboard on a network of
# two attached servers. Typing the old password, Tab, the new one, Tab, the
# new one again and Return brings up the report box as the main window's dialog;
# Return in it ends the program with status 0, and the description then
# holds hashes of the new (upper-cased) password on both servers and of the
# old one on neither, with no password anywhere in the clear.
PROGRAM=$1
ARTEFACTS=$2
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/hashes.bash"
mkdir -p "$ARTEFACTS"

# Typed in lower case; the program upper-cases passwords before they reach
# the library, so the stored hashes are of the upper-case texts.
OLD_TYPED="oldpass"
NEW_TYPED="newpass1"
OLD_SENT="OLDPASS"
NEW_SENT="NEWPASS1"

# Each server gets its own hash (a fresh salt each) of the same password.
east_hash=$(hash_of "$OLD_SENT") || fail "nwcalls-hash could not hash"
west_hash=$(hash_of "$OLD_SENT") || fail "nwcalls-hash could not hash"
NETWORK="$WORK/network.toml"
cat >"$NETWORK" <<EOF
[workstation]
home = "FS_EAST"
login = "GUEST"
attachments = [{ server = "FS_EAST" }, { server = "FS_WEST" }]

[[servers]]
name = "FS_EAST"
bindery = ["FS_EAST", "FS_WEST"]
users = [{ name = "GUEST", hash = "$east_hash" }]

[[servers]]
name = "FS_WEST"
users = [{ name = "GUEST", hash = "$west_hash", min_length = 8 }]
EOF
export NWCALLS_CONFIG="$NETWORK"
export XDG_STATE_HOME="$WORK/state"

start_xvfb 800x600
start_program "$PROGRAM"
main=$MAIN_WINDOW
wait_for_x_focus "$main" || fail "the main window did not take the keyboard focus"
# The focus starts in the old-password field; Tab walks to the new and the
# retype fields, and Return in the retype field starts the change.
xdotool type --delay 20 "$OLD_TYPED"
xdotool key Tab
xdotool type --delay 20 "$NEW_TYPED"
xdotool key Tab
xdotool type --delay 20 "$NEW_TYPED"
xdotool key Return

report=$(wait_for_window "^Kelvora LITE$") || {
  shot "$ARTEFACTS/password_change_no_report.png" || true
  fail "no report box after Return; stderr: $(cat "$WORK/stderr")"
}
[ "$report" != "$main" ] || fail "the report replaced the main window"
window_named "^Kelvora LITE - 2.0$" >/dev/null || fail "the main window went away under the report"
[ "$(xprop -id "$report" WM_TRANSIENT_FOR | awk '{print $NF}')" = "$(printf '0x%x' "$main")" ] || fail "the report box is not the main window's dialog: $(xprop -id "$report" WM_TRANSIENT_FOR)"
xprop -id "$report" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG || fail "the report box is not a dialog"
! xprop -id "$report" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "the report box is kept above every application"
shot "$ARTEFACTS/password_change_report.png" || true

wait_for_x_focus "$report" || fail "the report box did not take the keyboard focus"
xdotool key Return
expect_exit 0 "after Return in the report"

mapfile -t stored < <(stored_hashes "$NETWORK")
[ "${#stored[@]}" -eq 2 ] || fail "expected GUEST on two servers in the description, found: ${stored[*]}"
for line in "${stored[@]}"; do
  read -r server hash <<<"$line"
  matches "$NEW_SENT" "$hash" || fail "$server does not take the new password $NEW_SENT; stored $hash"
  ! matches "$OLD_SENT" "$hash" || fail "$server still takes the old password $OLD_SENT"
done
for secret in "$OLD_TYPED" "$NEW_TYPED" "$OLD_SENT" "$NEW_SENT"; do
  ! grep -qi -- "$secret" "$NETWORK" || fail "a password stands in the clear in the description"
  ! grep -qi -- "$secret" "$WORK/stderr" || fail "a password was written to standard error"
done
echo "1 passed, 0 failed"
