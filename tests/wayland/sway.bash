# Shared by the tests on sway (wlroots): headless, with the pixman renderer
# and no input devices, as the user's own compositor with its default
# configuration but for the output's size. sway refuses to run as root, so
# under root the test makes a user of its own for sway and the program
# (and removes it at the end); otherwise both run as the caller. Keys come
# from wtype (the virtual-keyboard protocol, as on-screen keyboards send
# them), clicks from the point tool (the virtual-pointer protocol), pictures
# from grim, the windows' places and focus from swaymsg.
source "$(dirname "${BASH_SOURCE[0]}")/../x11/lib.bash"

SWAY_PID=""
CLIPBOARD_PIDS=()
SWAY_USER=""
MADE_USER=""
POINT_TOOL=${POINT_TOOL:-}
chmod 755 "$WORK"   # the program opens the folders of its state path
at_exit stop_sway

# stop_sway: sway and the clipboard's holders stopped, and the user made for
# them removed once none of their processes is left.
stop_sway() {
  stop_pids PROGRAM_PID CLIPBOARD_PIDS SWAY_PID
  wait 2>/dev/null || true
  PROGRAM_PID="" SWAY_PID="" CLIPBOARD_PIDS=()
  # userdel refuses while another useradd or userdel holds the lock.
  [ -z "$MADE_USER" ] || wait_until 2 "userdel $MADE_USER" userdel "$MADE_USER" 2>/dev/null || true
  MADE_USER=""
}

# user_run: sets USER_RUN to the words that run a command as the test's
# user, in the session's environment only. Run in the background as
# "${USER_RUN[@]}" COMMAND &, $! is the command's own PID (setpriv and env
# exec it).
user_run() {
  USER_RUN=()
  [ -n "$SWAY_USER" ] && USER_RUN=(setpriv --reuid="$SWAY_USER" --regid=users --clear-groups)
  USER_RUN+=(env -i HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run" PATH=/usr/local/bin:/usr/bin:/bin
    WAYLAND_DISPLAY=wayland-1 XDG_STATE_HOME="$WORK/home/state"
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" LSAN_OPTIONS="${LSAN_OPTIONS:-}")
  # sway itself would take an empty one as its path
  [ -n "${SWAYSOCK:-}" ] && USER_RUN+=(SWAYSOCK="$SWAYSOCK")
  return 0
}
as_user() { "${USER_RUN[@]}" "$@"; }

# start_sway: sway on a 1024 x 768 headless output; sets SWAYSOCK.
start_sway() {
  mkdir -p "$WORK/home" "$WORK/run" "$WORK/shots"
  chmod 700 "$WORK/run"
  if [ "$(id -u)" = 0 ]; then
    SWAY_USER="kvsway$$"
    # Another useradd may hold the lock.
    wait_until 2 "useradd $SWAY_USER" useradd -M -N -s /usr/sbin/nologin "$SWAY_USER" 2>/dev/null || true
    id "$SWAY_USER" >/dev/null 2>&1 || fail "could not make the test user $SWAY_USER"
    MADE_USER=$SWAY_USER
    chown -R "$SWAY_USER" "$WORK/home" "$WORK/run" "$WORK/shots"
  fi
  printf 'output HEADLESS-1 resolution 1024x768\n' >"$WORK/sway.conf"
  chmod 644 "$WORK/sway.conf"
  user_run
  "${USER_RUN[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$WORK/sway.conf" >"$WORK/sway.log" 2>&1 &
  SWAY_PID=$!
  SWAYSOCK=""
  wait_until 10 "sway to answer" sway_answers || true
  [ -n "$SWAYSOCK" ] || fail "sway did not start: $(tail -n 20 "$WORK/sway.log")"
  user_run
}
# sway_answers: whether sway's sockets are there and it answers; sets SWAYSOCK.
sway_answers() {
  SWAYSOCK=$(ls "$WORK"/run/sway-ipc.*.sock 2>/dev/null | head -n1 || true)
  [ -S "$WORK/run/wayland-1" ] && [ -n "$SWAYSOCK" ] && as_user SWAYSOCK="$SWAYSOCK" swaymsg -t get_version >/dev/null 2>&1
}

# launch_on_sway PROGRAM [ENV=VALUE...]: the program on the demo network in
# the user's state folder, standard error to $WORK/stderr; sets PROGRAM_PID.
launch_on_sway() {
  local program=$1; shift
  "${USER_RUN[@]}" "$@" "$program" >/dev/null 2>"$WORK/stderr" &
  PROGRAM_PID=$!
}

# views: one line per window on sway, "FOCUSED X Y W H NAME" (FOCUSED is
# 1 or 0), from sway's tree.
views() {
  as_user swaymsg -t get_tree 2>/dev/null | python3 -c '
import json, sys
def walk(n):
    if n.get("pid") is not None:
        r = n["rect"]
        print(int(n.get("focused", False)), r["x"], r["y"], r["width"], r["height"], n.get("name") or "")
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c)
walk(json.load(sys.stdin))'
}

# wait_for_view REGEX: waits (20 s) until the focused window's line of
# views matches; prints it.
wait_for_view() {
  wait_until 20 "a focused window matching $1" focused_view "$1" && return 0
  echo "views now: $(views | tr '\n' ';')" >&2
  return 1
}
focused_view() {
  local line
  line=$(views | awk '$1 == 1' | head -n1)
  [[ "$line" =~ $1 ]] && echo "$line"
}

# sway_shot FILE: what the output shows, as grim takes it.
sway_shot() {
  as_user grim "$WORK/shots/shot.png" && cp "$WORK/shots/shot.png" "$1"
}

keys() { as_user wtype "$@"; }
click_at() { as_user env POINT_OUTPUT=1024x768 "$POINT_TOOL" "$1" "$2" "${3:-left}"; }

# set_clipboard TEXT [--primary]: wl-copy holds TEXT as the clipboard (or
# the primary selection) until the end.
set_clipboard() {
  "${USER_RUN[@]}" wl-copy --foreground ${2:-} -- "$1" >/dev/null 2>&1 &
  CLIPBOARD_PIDS+=($!)
  wait_until 5 "wl-copy to hold ${2:-the clipboard}" pastes "$1" ${2:-} || fail "wl-copy did not take the ${2:-clipboard}"
}
# pastes TEXT [--primary]: whether wl-paste gives TEXT (as the test's user).
pastes() { [ "$(as_user wl-paste ${2:-} --no-newline 2>/dev/null)" = "$1" ]; }
