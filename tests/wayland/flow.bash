# The whole program used with the keys alone on a Wayland compositor, as
# sway_flow.sh and weston_flow.sh drive it: a retype that does not match and
# its box closed with Return, the corrected retype, the report and Try
# Again, the Help box (clicked, then by F1), then a change with a field filled by pasting and a
# last report closed with Return. After every box the keys typed next must
# reach the field they were meant for: a key lost or sent elsewhere shows in
# the passwords the servers end up with. Every box must be a child of the
# main window (xdg_toplevel.set_parent in the program's protocol log).
#
# The caller defines, for its compositor:
#   type_text TEXT, press KEY..., paste (Ctrl+V), click_help
#   wait_main   waits until the main window has the keyboard
#   wait_box    waits until a box other than the main window has it
#   NEW_SECOND  the second new password, as typed; NEW_SECOND_KEYS the
#               command that types it (a compose sequence on sway)
# and has started the program with WAYLAND_DEBUG=client, its standard
# error in $WORK/stderr, its state folder in STATE_HOME and the clipboard
# holding NEW_SECOND.
source "$(dirname "${BASH_SOURCE[0]}")/../x11/hashes.bash"

# The demo network: GUEST's password is DEMO on all three servers;
# KELVORA_FS2 wants at least 8 characters.
FIRST_NEW=new1234

run_full_flow() {
  wait_main || fail "the main window never had the keyboard; stderr: $(tail -n 5 "$WORK/stderr")"
  type_text demo; press Tab; type_text new; press Tab; type_text wrong; press Return
  wait_box || fail "no box after a retype that does not match"
  press Return
  # The box hands the focus back to the new-password field: typed on, the
  # rest makes new1234, retyped in full.
  wait_main || fail "the main window did not get the keyboard back after the mismatch box"
  type_text 1234; press Tab; type_text "$FIRST_NEW"; press Return
  # FS1 and FS3 take it, FS2 finds it too short: the report has Try Again.
  wait_box || fail "no report after the corrected retype"
  press Tab; press Return
  wait_main || fail "the main window did not get the keyboard back after Try Again"
  click_help
  wait_box || fail "no Help box"
  press Return
  wait_main || fail "the main window did not get the keyboard back after the Help box"
  # F1 opens the same box from the keyboard, and gives the focus back.
  press F1
  wait_box || fail "no Help box for F1"
  press Return
  wait_main || fail "the main window did not get the keyboard back after the Help box of F1"
  # The focus is back in the old-password field, which still holds demo.
  press BackSpace BackSpace BackSpace BackSpace; type_text demo
  press Tab; $NEW_SECOND_KEYS; press Tab; paste; press Return
  # FS2 alone is selected now, and takes it: the report has OK only.
  wait_box || fail "no report after the second change"
  press Return
  wait_for_exit "$PROGRAM_PID"
  [ "$EXIT_STATUS" = 0 ] || cp "$WORK/stderr" "$ARTEFACTS/flow_stderr.txt"
  expect_exit 0 "at the end of the flow"
}

# check_passwords: FS1 and FS3 hold the first new password, FS2 the second;
# the archive, never listed, still DEMO.
check_passwords() {
  local line server hash want
  while read -r line; do
    read -r server hash <<<"$line"
    case "$server" in
      KELVORA_FS1 | KELVORA_FS3) want=$FIRST_NEW ;;
      KELVORA_FS2) want=$NEW_SECOND ;;
      *) want=DEMO ;;
    esac
    matches "$want" "$hash" || fail "$server does not take the password meant for it: a key went astray"
  done < <(stored_hashes "$STATE_HOME/kelvora-lite/network.toml")
}

# check_boxes_are_children COUNT: COUNT more toplevels than the main
# window's were made, each with the main window's as its parent.
check_boxes_are_children() {
  local log="$WORK/stderr" main boxes orphans
  mapfile -t toplevels < <(grep -o 'get_toplevel(new id xdg_toplevel@[0-9]*)' "$log" | grep -o 'xdg_toplevel@[0-9]*')
  [ "${#toplevels[@]}" -ge 1 ] || fail "no toplevel in the protocol log"
  main=${toplevels[0]}
  boxes=$(( ${#toplevels[@]} - 1 ))
  [ "$boxes" = "$1" ] || fail "expected $1 boxes, the protocol log shows $boxes"
  # An object id is reused once its object is gone: each box's set_parent
  # is the first request naming its id after the get_toplevel that made it.
  orphans=$(awk -v main="$main" '
    match($0, /get_toplevel\(new id xdg_toplevel@[0-9]+\)/) {
      id = substr($0, RSTART + 20, RLENGTH - 21); n++
      if (n > 1) waiting[id] = 1; next }
    { for (id in waiting) if (index($0, id ".") > 0) {
        if (index($0, id ".set_parent(" main ")") == 0) print id; delete waiting[id] } }
    END { for (id in waiting) print id " (never)" }' "$log")
  [ -z "$orphans" ] || fail "boxes without the main window as their parent: $orphans"
}
