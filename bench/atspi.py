#!/usr/bin/python3
# Start-up time, memory and idle CPU of the program with and without the
# accessibility bus, side by side in one run: no session bus at all, a
# session bus without an accessibility bus, the full AT-SPI bus (the bridge
# connected), and, when given, a reference build (without the bridge) with
# no bus. Usage: bench/atspi.py PROGRAM [REFERENCE-PROGRAM] [RUNS]
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "atspi"))
from fixture import Session  # noqa: E402

program = os.path.abspath(sys.argv[1])
reference = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[2] else None
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 11
ticks_per_second = os.sysconf("SC_CLK_TCK")


def visible(session):
    return session.x_window("^Kelvora LITE - 2.0$") is not None


def start(session, path):
    return subprocess.Popen([path], env=session.env, stderr=subprocess.DEVNULL)


def stop(p):
    p.terminate()
    p.wait()


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS"))


def measure(label, session, path):
    times = []
    for _ in range(runs):
        begin = time.monotonic()
        p = start(session, path)
        while not visible(session):
            time.sleep(0.002)
        times.append((time.monotonic() - begin) * 1000)
        stop(p)
    p = start(session, path)
    while not visible(session):
        time.sleep(0.01)
    time.sleep(1)
    rss = rss_kib(p.pid)
    before = cpu_ticks(p.pid)
    time.sleep(5)
    idle = 100.0 * (cpu_ticks(p.pid) - before) / ticks_per_second / 5
    stop(p)
    print("%-34s start %5.0f ms (median of %d)   RSS %6d KiB   idle CPU %.1f %%"
          % (label, statistics.median(times), runs, rss, idle), flush=True)


with Session(program, bus=None) as s:
    if reference:
        measure("reference build, no bus", s, reference)
    measure("no session bus", s, program)
with Session(program, bus="session") as s:
    measure("session bus, no accessibility bus", s, program)
with Session(program, bus="atspi") as s:
    measure("accessibility bus (bridge on)", s, program)
