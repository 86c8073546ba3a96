#!/usr/bin/env bash
# On sway: the middle button pastes the primary selection (what was last
# selected anywhere) into the field under the pointer, and Ctrl+V the
# clipboard, each its own: the old password typed, the new one pasted from
# the clipboard, the retype pasted by a middle click on its field. The
# change goes through on all three servers (a paste gone astray would make
# the retype differ), and Return ends the program.
PROGRAM=$(realpath "$1")
ARTEFACTS=$2
POINT_TOOL=$5
source "$(dirname "$0")/sway.bash"
source "$(dirname "$0")/../x11/hashes.bash"
mkdir -p "$ARTEFACTS"

start_sway
set_clipboard "pasted12"
set_clipboard "pasted12" --primary
launch_on_sway "$PROGRAM"
read -r _ x y _ < <(wait_for_view "^1 [0-9]+ [0-9]+ 500 275 Kelvora LITE - 2.0$") ||
  fail "no main window; stderr: $(tail -n 5 "$WORK/stderr")"
keys -d 20 demo; keys -k Tab; keys -M ctrl -k v -m ctrl
# The retype field: client (350, 90), 120 x 30; the client area 4 in and 24 down.
click_at $(( x + 4 + 400 )) $(( y + 24 + 105 )) middle
sway_shot "$ARTEFACTS/sway_primary.png"
keys -k Return
wait_for_view "^1 [0-9]+ [0-9]+ [0-9]+ [0-9]+ Kelvora LITE$" >/dev/null || fail "no report after the change"
keys -k Return
expect_exit 0 "after the report (a mismatch box stays up when the paste failed)"
while read -r server hash; do
  case "$server" in
    KELVORA_ARCHIVE) matches DEMO "$hash" || fail "the archive, never listed, was changed" ;;
    *) matches pasted12 "$hash" || fail "$server does not take the pasted password" ;;
  esac
done < <(stored_hashes "$WORK/home/state/kelvora-lite/network.toml")
echo "1 passed, 0 failed"
