#!/usr/bin/env bash
# On a bare X server: the main window's icon, as task lists and window
# switchers read it (_NET_WM_ICON), comes in every size the desktop icon is
# installed in (16 to 256 pixels), each exactly the installed PNG, so that a
# dense screen or a large switcher gets a sharp picture rather than the
# 32-pixel one enlarged.
PROGRAM=$1
ARTEFACTS=$2
source "$(dirname "$0")/lib.bash"
ICONS=$(cd "$(dirname "$0")/../../resources/icons" && pwd)
mkdir -p "$ARTEFACTS"

start_xvfb 800x600
start_on_demo_network "$PROGRAM"
xprop -id "$MAIN_WINDOW" -notype -len 100000000 32c _NET_WM_ICON >"$WORK/icon.txt" || fail "no _NET_WM_ICON"
for size in 16 32 48 64 128 256; do
  convert "$ICONS/${size}x${size}/kelvora-lite.png" -depth 8 "rgba:$WORK/$size.rgba" || fail "cannot read the $size px PNG"
done
python3 - "$WORK" <<'PY' || fail "the window's icon is not the installed icons"
import sys
work = sys.argv[1]
text = open(work + "/icon.txt").read()
numbers = [int(v) for v in text.split("=", 1)[1].replace(",", " ").split()]
images = {}
i = 0
while i + 2 <= len(numbers):
    w, h = numbers[i], numbers[i + 1]
    images[(w, h)] = numbers[i + 2:i + 2 + w * h]
    i += 2 + w * h
sizes = sorted(images)
expected = [(s, s) for s in (16, 32, 48, 64, 128, 256)]
if sizes != expected:
    sys.exit("sizes %s, expected %s" % (sizes, expected))
for s, _ in expected:
    rgba = open("%s/%d.rgba" % (work, s), "rb").read()
    want = [rgba[k + 3] << 24 | rgba[k] << 16 | rgba[k + 1] << 8 | rgba[k + 2] for k in range(0, len(rgba), 4)]
    got = images[(s, s)]
    wrong = [k for k in range(len(want)) if want[k] != got[k]]
    if wrong:
        k = wrong[0]
        sys.exit("%d px: %d pixels differ, the first at (%d, %d): 0x%08x, expected 0x%08x"
                 % (s, len(wrong), k % s, k // s, got[k], want[k]))
PY
xdotool key Escape
expect_exit 0 "after Escape"
echo "1 passed, 0 failed"
