#!/usr/bin/env bash
# On sway with its defaults, headless, as a user: the whole program used
# with the keys alone (flow.bash), keys typed with wtype as on-screen
# keyboards send them (each call brings a keymap of its own, which the
# program must take as it comes), the second new password with a dead key
# (compose), Help clicked through a virtual pointer. No crash, no key lost,
# every box a child of the main window; the pictures of the way are kept.
PROGRAM=$(realpath "$1")
ARTEFACTS=$2
POINT_TOOL=$5
source "$(dirname "$0")/sway.bash"
source "$(dirname "$0")/flow.bash"
mkdir -p "$ARTEFACTS"

NEW_SECOND=$'longpass\xe9'   # Latin-1 e acute, as the field holds it
NEW_SECOND_KEYS=type_second
STATE_HOME="$WORK/home/state"

type_text() { keys -d 20 "$1"; }
press() { local k args=(); for k in "$@"; do args+=(-k "$k"); done; keys "${args[@]}"; }
paste() { keys -M ctrl -k v -m ctrl; }
type_second() { keys -d 20 longpass; keys -k dead_acute -k e; }
MAIN_VIEW=""
wait_main() { MAIN_VIEW=$(wait_for_view "^1 [0-9]+ [0-9]+ [0-9]+ [0-9]+ Kelvora LITE - 2.0$") && sway_shot "$ARTEFACTS/sway_main.png"; }
wait_box() { wait_for_view "^1 [0-9]+ [0-9]+ [0-9]+ [0-9]+ Kelvora LITE$" >/dev/null && sway_shot "$ARTEFACTS/sway_box.png"; }
# Help: client (410, 190), 63 x 39; the client area 4 in and 24 down.
click_help() {
  local focused x y
  read -r focused x y _ <<<"$MAIN_VIEW"
  click_at $(( x + 4 + 441 )) $(( y + 24 + 209 ))
}

start_sway
set_clipboard "$(printf 'longpass\xc3\xa9')"
launch_on_sway "$PROGRAM" WAYLAND_DEBUG=client
run_full_flow
check_passwords
check_boxes_are_children 5
# A window of fixed size floats at its size, as a dialog's owner should.
read -r _ _ _ width height _ <<<"$MAIN_VIEW"
[ "$width x $height" = "500 x 275" ] || fail "sway gave the main window $width x $height (tiled, not floating)"
echo "1 passed, 0 failed"
