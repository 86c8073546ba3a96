#!/usr/bin/env bash
# On sway: a key held down repeats at the compositor's rate after its delay
# (sway's defaults: 25 a second after 600 ms), and stops when it is let go.
# A second's hold of x in the old-password field leaves far more stars than
# three typed keys leave in the new one, and none come after the release.
PROGRAM=$(realpath "$1")
ARTEFACTS=$2
POINT_TOOL=$5
source "$(dirname "$0")/sway.bash"
mkdir -p "$ARTEFACTS"

# caret_column SHOT X Y: the caret's column in the 120 x 30 field at X Y,
# the one column inside it dark near its top and its bottom alike.
caret_column() {
  convert "$1" -crop "120x30+$2+$3" +repage txt:- |
    awk -F'[,: ]+' 'NR > 1 && ($2 == 8 || $2 == 21) && /#000000/ { n[$1]++ }
      END { for (x in n) if (n[x] == 2 && x + 0 > 0 && x + 0 < 119) print x }'
}

# caret_settles FILE X Y: takes a picture into FILE; true when the caret of
# the field at X Y stands in the column CARET held from the picture before
# (sets CARET to the new one).
caret_settles() {
  sway_shot "$1"
  local now
  now=$(caret_column "$1" "$2" "$3")
  [ -n "$now" ] && [ "$now" = "${CARET:-}" ] && return 0
  CARET=$now
  return 1
}
# settled_caret FILE X Y: waits until two pictures in a row, a fifth of a
# second apart, show the caret in the same column (what was typed has been
# drawn); sets CARET, and keeps the last picture in FILE.
settled_caret() {
  CARET=""
  wait_until --every 0.2 10 "the caret to settle" caret_settles "$@" || fail "the caret never settled"
}

start_sway
launch_on_sway "$PROGRAM"
read -r _ x y _ < <(wait_for_view "^1 [0-9]+ [0-9]+ 500 275 Kelvora LITE - 2.0$") ||
  fail "no main window; stderr: $(tail -n 5 "$WORK/stderr")"
# The fields: client (350, 10) and (350, 50); the client area 4 in and 24 down.
old_x=$(( x + 4 + 350 )) old_y=$(( y + 24 + 10 )) new_y=$(( y + 24 + 50 ))
keys -P x -s 1000 -p x
settled_caret "$ARTEFACTS/sway_repeat.png" "$old_x" "$old_y"
held=$CARET
sleep 0.6
sway_shot "$WORK/after.png"
[ "$(caret_column "$WORK/after.png" "$old_x" "$old_y")" = "$held" ] || fail "the key went on repeating after its release"
keys -k Tab; keys -d 20 xxx
settled_caret "$WORK/three.png" "$old_x" "$new_y"
three=$CARET
[ -n "$held" ] && [ -n "$three" ] || { cp "$WORK/three.png" "$ARTEFACTS/sway_repeat_three.png"; fail "no caret found in the fields (held: $held, three: $three)"; }
# Stars from the field's left edge: three typed make the measure.
stars=$(( (held - 2) * 3 / (three - 2) ))
[ "$stars" -ge 5 ] && [ "$stars" -le 30 ] || fail "a second's hold made $stars stars (caret at $held; three stars: $three)"
keys -k Escape
expect_exit 0 "after Escape"
echo "1 passed, 0 failed"
