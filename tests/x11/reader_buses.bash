# A screen reader's buses, as a desktop with one has them: a session bus
# that activates nothing, and the AT-SPI bus launched on it. Sourced by the
# tests that read the program through them, after the shell library.
#
# start_reader_buses FOLDER [RUN...]: the session bus listens in FOLDER
# (which must exist, writable by whoever runs it); RUN is the command prefix
# that runs the daemons and the questions to them (nothing: the test's own
# user; a function that runs as another user must be one that $! can follow,
# as `exec runuser` is). Sets and exports DBUS_SESSION_BUS_ADDRESS, sets
# AT_SPI_ADDRESS; stop_reader_buses ends both.
READER_RUN=() SESSION_PID="" LAUNCHER_PID="" AT_SPI_ADDRESS=""

start_reader_buses() {
  local folder=$1
  shift
  READER_RUN=("$@")
  cat >"$folder/session.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:dir=$folder</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>
  </policy>
</busconfig>
CONF
  chmod 644 "$folder/session.conf"
  rm -f "$WORK/session.address"
  "${READER_RUN[@]}" dbus-daemon --config-file="$folder/session.conf" --nofork --print-address=3 \
    3>"$WORK/session.address" 2>/dev/null &
  SESSION_PID=$!
  wait_until --every 0.05 5 "the session bus's address" test -s "$WORK/session.address" || true
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/session.address")
  [ -n "$DBUS_SESSION_BUS_ADDRESS" ] || fail "the session bus did not start"
  export DBUS_SESSION_BUS_ADDRESS
  "${READER_RUN[@]}" /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  LAUNCHER_PID=$!
  wait_until --every 0.05 5 "the accessibility bus" accessibility_bus_known ||
    fail "the accessibility bus did not start"
}

# accessibility_bus_known: whether the session bus tells the accessibility
# bus's address; sets AT_SPI_ADDRESS.
accessibility_bus_known() {
  AT_SPI_ADDRESS=$("${READER_RUN[@]}" dbus-send --bus="$DBUS_SESSION_BUS_ADDRESS" --print-reply \
    --reply-timeout=2000 --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress 2>/dev/null |
    awk -F'"' '/string/{print $2}' || true)
  [ -n "$AT_SPI_ADDRESS" ]
}

# stop_reader_buses: both buses, and the registry and accessibility bus the
# launcher leaves behind (their process ids from the accessibility bus
# itself); waits for them.
stop_reader_buses() {
  local name pid
  if [ -n "$AT_SPI_ADDRESS" ]; then
    for name in org.a11y.atspi.Registry org.freedesktop.DBus; do
      pid=$("${READER_RUN[@]}" dbus-send --bus="$AT_SPI_ADDRESS" --print-reply --reply-timeout=2000 \
        --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID \
        "string:$name" 2>/dev/null | awk '/uint32/{print $2}' || true)
      [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    done
  fi
  stop_pids LAUNCHER_PID SESSION_PID
  for pid in $LAUNCHER_PID $SESSION_PID; do wait "$pid" 2>/dev/null || true; done
  SESSION_PID="" LAUNCHER_PID="" AT_SPI_ADDRESS=""
}
