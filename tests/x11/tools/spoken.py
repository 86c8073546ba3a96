#!/usr/bin/python3
# What a screen reader is told of one of the program's top-level windows:
# prints the description of its frame or of its alert box, once that is on
# the accessibility bus (within 20 seconds). Usage: spoken.py frame|alert
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

ROLES = {"frame": Atspi.Role.FRAME, "alert": Atspi.Role.ALERT}


def find(role):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_name() != "kelvora-lite":
            continue
        for j in range(app.get_child_count()):
            window = app.get_child_at_index(j)
            if window is not None and window.get_role() == role:
                return window
    return None


deadline = time.monotonic() + 20
while time.monotonic() < deadline:
    window = find(ROLES[sys.argv[1]])
    if window is not None:
        print(window.get_description())
        sys.exit(0)
    time.sleep(0.1)
sys.exit("no %s of kelvora-lite on the accessibility bus" % sys.argv[1])
