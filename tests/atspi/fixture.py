# The real components a screen reader meets, started for one test and
# stopped by their process ids: an Xvfb on a free display, a private session
# bus, the AT-SPI bus launcher (with its accessibility bus and registry),
# and the program on the demo network, each in the test's own folder.
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

# A session bus of our own that activates nothing: whatever runs on it, the
# test started.
SESSION_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={dir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def fail(message):
    raise AssertionError(message)


def wait_until(what, condition, seconds=20.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    fail("timed out waiting for " + what)


# A bus that is there and never answers.
SILENT_SOCKET = os.path.join(os.path.dirname(os.path.abspath(__file__)), "silent_socket.py")


class Session:
    """Start with `with Session(program, bus=...) as s:`; bus is "atspi"
    (session bus and accessibility bus), "session" (a session bus only),
    None (no bus announced at all), or a silent one: "silent" (the session
    bus a socket that never answers), "stopped" (a real session bus, stopped
    with SIGSTOP once up), "silent-atspi" (no session bus; the accessibility
    bus, given directly, a socket that never answers)."""

    def __init__(self, program, bus="atspi"):
        self.program_path = program
        self.bus = bus
        self.work = tempfile.mkdtemp(prefix="atspi-test-")
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE",
                                 "NWCALLS_CONFIG", "DISPLAY", "WAYLAND_DISPLAY")}
        runtime = os.path.join(self.work, "runtime")
        os.mkdir(runtime, 0o700)
        self.env["XDG_RUNTIME_DIR"] = runtime
        self.env["XDG_STATE_HOME"] = os.path.join(self.work, "state")
        # The demo network, not a description of the user's or the machine's.
        self.env["XDG_CONFIG_HOME"] = os.path.join(self.work, "config")
        self.env["XDG_CONFIG_DIRS"] = os.path.join(self.work, "xdg")
        self.env["HOME"] = self.work
        self.pids = []   # in the order of starting; stopped in reverse
        self.program = None

    # -- starting ---------------------------------------------------------

    def __enter__(self):
        try:
            self._start_xvfb()
            if self.bus in ("atspi", "session", "stopped"):
                self._start_session_bus()
            if self.bus == "atspi":
                self._start_launcher()
            if self.bus == "stopped":
                self._bus_process.send_signal(signal.SIGSTOP)
            if self.bus == "silent":
                self.env["DBUS_SESSION_BUS_ADDRESS"] = self._start_silent_listener("session-bus")
            if self.bus == "silent-atspi":
                self.env["AT_SPI_BUS_ADDRESS"] = self._start_silent_listener("atspi-bus")
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _spawn(self, argv, **kwargs):
        p = subprocess.Popen(argv, env=self.env, **kwargs)
        self.pids.append(p)
        return p

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                     "-noreset"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            fail("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number

    def _start_session_bus(self):
        config = os.path.join(self.work, "session.conf")
        with open(config, "w") as f:
            f.write(SESSION_CONFIG.format(dir=self.work))
        p = self._spawn(["dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"],
                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        address = p.stdout.readline().strip()
        if not address:
            fail("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self._bus_process = p

    def _start_silent_listener(self, name):
        path = os.path.join(self.work, name)
        p = self._spawn([sys.executable, SILENT_SOCKET, path], stdout=subprocess.PIPE, text=True)
        if p.stdout.readline().strip() != "ready":
            fail("the silent listener did not start")
        return "unix:path=" + path

    def _start_launcher(self):
        self.launcher = self._spawn([LAUNCHER, "--launch-immediately"], stderr=subprocess.DEVNULL)
        self.a11y_address = wait_until("the accessibility bus", self._ask_a11y_address)

    def _ask_a11y_address(self):
        out = self._dbus_send(self.env["DBUS_SESSION_BUS_ADDRESS"], "org.a11y.Bus", "/org/a11y/bus",
                              "org.a11y.Bus.GetAddress")
        return out.split('"')[1] if out and '"' in out else None

    def _dbus_send(self, address, dest, path, method, *args):
        r = subprocess.run(["dbus-send", "--bus=" + address, "--print-reply", "--reply-timeout=2000",
                            "--dest=" + dest, path, method, *args], env=self.env, capture_output=True, text=True)
        return r.stdout if r.returncode == 0 else None

    def _pid_on_a11y_bus(self, name):
        out = self._dbus_send(self.a11y_address, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:" + name)
        return int(out.split()[-1]) if out else None

    def start_program(self, extra_env=None):
        env = dict(self.env, **(extra_env or {}))
        self.stderr = open(os.path.join(self.work, "stderr"), "w")
        self.program = subprocess.Popen([self.program_path], env=env, stderr=self.stderr)
        self.pids.append(self.program)
        self.main_window = wait_until("the main window", lambda: self.x_window("^Kelvora LITE - 2.0$"))

    def stop_accessibility_bus(self):
        """The registry and the accessibility bus go away, as when the
        session's accessibility is switched off."""
        pids = [self._pid_on_a11y_bus(name) for name in ("org.a11y.atspi.Registry", "org.freedesktop.DBus")]
        for pid in pids:
            if pid:
                _stop_pid(pid)
        _stop(self.launcher)
        self.a11y_address = None

    # -- what the user does -----------------------------------------------

    def x_window(self, name):
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=self.env,
                           capture_output=True, text=True)
        return r.stdout.split()[0] if r.stdout.split() else None

    def wait_for_keyboard(self):
        """Without a window manager the program takes the keyboard focus
        itself when its window comes up; wait for that."""
        def has_it():
            r = subprocess.run(["xdotool", "getwindowfocus"], env=self.env, capture_output=True, text=True)
            return r.stdout.strip() == self.main_window
        wait_until("the keyboard focus in the main window", has_it)

    def keys(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "30", *keys], env=self.env, check=True)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "30", text], env=self.env, check=True)

    def exit_status(self, seconds=20.0):
        try:
            return self.program.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return "still running"

    def network_description(self):
        path = os.path.join(self.env["XDG_STATE_HOME"], "kelvora-lite", "network.toml")
        with open(path) as f:
            return f.read()

    # -- stopping -----------------------------------------------------------

    def __exit__(self, *exc):
        # The registry was started by the accessibility bus and has left
        # its parent: ask the bus for its process id, and for the bus's own.
        late = []
        if getattr(self, "a11y_address", None):
            late = [pid for pid in map(self._pid_on_a11y_bus, ("org.a11y.atspi.Registry", "org.freedesktop.DBus"))
                    if pid]
        if self.program is not None:
            _stop(self.program)
        for pid in late:
            _stop_pid(pid)
        if self.bus == "stopped":
            self._bus_process.send_signal(signal.SIGCONT)
        for p in reversed(self.pids):
            _stop(p)
        shutil.rmtree(self.work, ignore_errors=True)
        return False


def _stop(p):
    if p.poll() is None:
        p.terminate()
        try:
            p.wait(timeout=5)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def _gone(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def _stop_pid(pid):
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    if wait_for_gone(pid, 5.0):
        return
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def wait_for_gone(pid, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if _gone(pid):
            return True
        time.sleep(0.05)
    return False
