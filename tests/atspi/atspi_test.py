#!/usr/bin/python3
# The program as a screen reader sees it, through the real AT-SPI registry
# and libatspi: the main window's tree, focus and selection events, the
# keys that reach Help and the server list, the Change button's click and the report box driven through the bus, no
# password character in anything the bus carries, and a start without any
# bus. Usage: atspi_test.py PROGRAM CASE
import os
import sys
import warnings

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture import Session, fail, wait_until  # noqa: E402

# libatspi marks some of the calls a reader still makes as deprecated.
warnings.simplefilter("ignore", DeprecationWarning)
PROGRAM = os.path.abspath(sys.argv[1])
TITLE = "Kelvora LITE - 2.0"
SERVERS = ["KELVORA_FS1", "KELVORA_FS2", "KELVORA_FS3"]
FIELD_LABELS = ["Old Password:", "New Password:", "Retype Password:"]


def check(condition, message):
    if not condition:
        fail(message)


def expect_equal(expected, actual, what):
    check(expected == actual, "%s: expected %r, got %r" % (what, expected, actual))


class Reader:
    """What a screen reader does: libatspi on the test's accessibility bus."""

    def __init__(self, session):
        os.environ["AT_SPI_BUS_ADDRESS"] = session.a11y_address
        for key in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "XDG_RUNTIME_DIR"):
            os.environ[key] = session.env[key]
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, GLib
        self.Atspi, self.GLib = Atspi, GLib
        self.events = []
        self._listeners = []

    def pump(self, what, condition, seconds=20.0):
        context = self.GLib.MainContext.default()

        def step():
            while context.iteration(False):
                pass
            return condition()
        return wait_until(what, step, seconds)

    def listen(self, *event_types):
        listener = self.Atspi.EventListener.new(self._on_event)
        for t in event_types:
            listener.register(t)
        self._listeners.append(listener)

    def _on_event(self, event):
        self.events.append(event)

    def application(self):
        def find():
            desktop = self.Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                if app is not None and app.get_name() == "kelvora-lite":
                    return app
            return None
        return self.pump("the program on the bus", find)

    def top_level(self, role, name=None):
        app = self.application()

        def find():
            for i in range(app.get_child_count()):
                w = app.get_child_at_index(i)
                if w is not None and w.get_role() == role and (name is None or w.get_name() == name):
                    return w
            return None
        return self.pump("a %s on the bus" % role.value_nick, find)

    def all_below(self, obj, role=None):
        found = []
        for i in range(obj.get_child_count()):
            child = obj.get_child_at_index(i)
            if role is None or child.get_role() == role:
                found.append(child)
            found.extend(self.all_below(child, role))
        return found

    def has_state(self, obj, state):
        return obj.get_state_set().contains(state)

    def related(self, obj, relation):
        return [r.get_target(i) for r in obj.get_relation_set() if r.get_relation_type() == relation
                for i in range(r.get_n_targets())]

    def click(self, obj):
        check(self.Atspi.Action.get_action_name(obj, 0) == "click", "%s has no click action" % obj.get_name())
        check(self.Atspi.Action.do_action(obj, 0), "the click on %s was refused" % obj.get_name())


def start(session):
    session.start_program()
    reader = Reader(session)
    frame = reader.top_level(reader.Atspi.Role.FRAME, TITLE)
    return reader, frame


def buttons_by_name(reader, window):
    return {b.get_name(): b for b in reader.all_below(window, reader.Atspi.Role.PUSH_BUTTON)}


def password_fields(reader, frame):
    return reader.all_below(frame, reader.Atspi.Role.PASSWORD_TEXT)


# ---------------------------------------------------------------------------


def case_tree():
    """The main window: the list with its rows all selected, three
    password fields each labelled by the text at its left, the user's
    name, and the three picture buttons named by their pictures."""
    with Session(PROGRAM) as session:
        reader, frame = start(session)
        Atspi, S = reader.Atspi, reader.Atspi.StateType
        check(reader.has_state(frame, S.ACTIVE), "the main window is not active")

        lists = reader.all_below(frame, Atspi.Role.LIST)
        expect_equal(["Servers"], [l.get_name() for l in lists], "lists")
        servers = lists[0]
        check(reader.has_state(servers, S.MULTISELECTABLE), "the server list is not multi-selectable")
        rows = reader.all_below(servers, Atspi.Role.LIST_ITEM)
        expect_equal(SERVERS, [r.get_name() for r in rows], "rows")
        expect_equal([True] * 3, [reader.has_state(r, S.SELECTED) for r in rows], "rows selected")
        expect_equal(3, Atspi.Selection.get_n_selected_children(servers), "selected children")
        expect_equal(SERVERS[1], Atspi.Selection.get_selected_child(servers, 1).get_name(), "second selected")

        fields = password_fields(reader, frame)
        expect_equal(FIELD_LABELS, [f.get_name() for f in fields], "password fields")
        for field, text in zip(fields, FIELD_LABELS):
            labels = reader.related(field, Atspi.RelationType.LABELLED_BY)
            expect_equal([text], [l.get_name() for l in labels], "label of %s" % text)
            expect_equal(Atspi.Role.LABEL, labels[0].get_role(), "role of the label " + text)
            back = reader.related(labels[0], Atspi.RelationType.LABEL_FOR)
            expect_equal([text], [f.get_name() for f in back], "field the label %s names" % text)
            for state in (S.EDITABLE, S.FOCUSABLE, S.SINGLE_LINE):
                check(reader.has_state(field, state), "%s lacks %s" % (text, state.value_nick))
            expect_equal(0, Atspi.Text.get_character_count(field), "characters in " + text)
        check(reader.has_state(fields[0], S.FOCUSED), "the old-password field has not the focus")

        names = [l.get_name() for l in reader.all_below(frame, Atspi.Role.LABEL)]
        check("GUEST" in names, "no label with the user's name among %r" % names)

        buttons = reader.all_below(frame, Atspi.Role.PUSH_BUTTON)
        expect_equal(["Change", "Cancel", "Help"], [b.get_name() for b in buttons], "buttons")
        for b in buttons:
            expect_equal(["click"], [Atspi.Action.get_action_name(b, i) for i in range(Atspi.Action.get_n_actions(b))],
                         "actions of " + b.get_name())
            size = Atspi.Component.get_size(b)
            expect_equal((63, 39), (size.x, size.y), "size of " + b.get_name())


def case_events():
    """Tab and Shift+Tab move the focus and each move is an event on the
    control it reached; a click on a row is a selection event on it."""
    with Session(PROGRAM) as session:
        reader, frame = start(session)
        Atspi = reader.Atspi
        reader.listen("object:state-changed:focused", "object:state-changed:selected")
        reader.pump("the listener to be in place", lambda: True, 0.5)
        session.wait_for_keyboard()

        def focused_names():
            return [e.source.get_name() for e in reader.events
                    if e.type == "object:state-changed:focused" and e.detail1 == 1]

        session.keys("Tab", "Tab", "Tab", "Tab", "Tab", "shift+Tab")
        expected = ["New Password:", "Retype Password:", "Change", "Cancel", "Old Password:", "Cancel"]
        reader.pump("six focus events", lambda: len(focused_names()) >= 6)
        expect_equal(expected, focused_names(), "controls that took the focus")

        row = reader.all_below(frame, Atspi.Role.LIST_ITEM)[1]
        box = Atspi.Component.get_extents(row, Atspi.CoordType.SCREEN)
        os.system("DISPLAY=%s xdotool mousemove %d %d click 1" % (session.env["DISPLAY"], box.x + box.width // 2,
                                                                   box.y + box.height // 2))
        reader.pump("a selection event", lambda: any(e.type == "object:state-changed:selected"
                                                     for e in reader.events))
        changes = [(e.source.get_name(), e.detail1) for e in reader.events
                   if e.type == "object:state-changed:selected"]
        expect_equal([(SERVERS[1], 0)], changes, "selection events")
        check(not reader.has_state(row, Atspi.StateType.SELECTED), "the clicked row is still selected")


def case_change_through_the_bus():
    """A change run by invoking "click" on Change: the report box comes up
    on the bus with its lines and its button, and choosing OK through the
    bus ends the program."""
    with Session(PROGRAM) as session:
        reader, frame = start(session)
        Atspi = reader.Atspi
        session.wait_for_keyboard()
        before = session.network_description()
        session.type("DEMO")
        session.keys("Tab")
        session.type("NEWPASS1")
        session.keys("Tab")
        session.type("NEWPASS1")
        fields = password_fields(reader, frame)
        reader.pump("the typed characters", lambda: Atspi.Text.get_character_count(fields[2]) == 8)

        reader.listen("object:state-changed:showing")
        reader.click(buttons_by_name(reader, frame)["Change"])
        alert = reader.top_level(Atspi.Role.ALERT)
        lines = ["Password Changed on " + s for s in SERVERS] + [""]
        expect_equal("\n".join(lines), alert.get_description(), "the report's lines")
        shown = [l.get_name() for l in reader.all_below(alert, Atspi.Role.LABEL)]
        expect_equal([l for l in lines if l], [s for s in shown if s], "the report's labels")
        reader.pump("the report's showing event",
                    lambda: any(e.source.get_role() == Atspi.Role.ALERT and e.detail1 == 1 for e in reader.events))
        check(session.network_description() != before, "the description was not rewritten by the change")

        buttons = buttons_by_name(reader, alert)
        expect_equal(["OK"], list(buttons), "the report's buttons")
        check(reader.has_state(buttons["OK"], Atspi.StateType.FOCUSED), "OK has not the focus")
        reader.click(buttons["OK"])
        expect_equal(0, session.exit_status(), "exit status after OK")


def case_keys():
    """The keys that reach what Tab passes by, as a reader is told them: the
    main window's description names F1 for Help and Alt+S for the list, and
    the Help button's key binding is F1. Alt+S takes the focus to the list
    and to its caret row, the arrow keys move the focus from row to row and
    Space deselects the row the focus is on: each an event on the row."""
    with Session(PROGRAM) as session:
        reader, frame = start(session)
        Atspi, S = reader.Atspi, reader.Atspi.StateType
        expect_equal("Help: F1. Servers: Alt+S.", frame.get_description(), "the main window's description")
        buttons = buttons_by_name(reader, frame)
        expect_equal({"Change": "", "Cancel": "", "Help": ";;F1"},
                     {name: Atspi.Action.get_key_binding(b, 0) for name, b in buttons.items()}, "key bindings")

        reader.listen("object:state-changed:focused", "object:state-changed:selected")
        reader.pump("the listener to be in place", lambda: True, 0.5)
        session.wait_for_keyboard()
        session.keys("alt+s", "Down", "space")
        reader.pump("the selection event", lambda: any(e.type == "object:state-changed:selected"
                                                        for e in reader.events))
        heard = [(e.type.split(":")[-1], e.source.get_name(), e.detail1) for e in reader.events]
        expect_equal([("focused", "Old Password:", 0), ("focused", "Servers", 1), ("focused", SERVERS[0], 1),
                      ("focused", SERVERS[0], 0), ("focused", SERVERS[1], 1), ("selected", SERVERS[1], 0)],
                     heard, "events of Alt+S, Down and Space")
        rows = reader.all_below(frame, Atspi.Role.LIST_ITEM)
        expect_equal([False, True, False], [reader.has_state(r, S.FOCUSED) for r in rows], "rows with the focus")
        expect_equal([True, False, True], [reader.has_state(r, S.SELECTED) for r in rows], "rows selected")

        session.keys("F1")
        help_box = reader.top_level(Atspi.Role.ALERT)
        check("F1" in help_box.get_description() and "Alt+S" in help_box.get_description(),
              "the help text does not name the keys: %r" % help_box.get_description())
        session.keys("Escape")
        reader.pump("the Help box to go", lambda: not any(
            w.get_role() == Atspi.Role.ALERT for w in reader.all_below(reader.application())))
        session.keys("Escape")
        expect_equal(0, session.exit_status(), "exit status after Escape")


OLD_TYPED = "Qz7xWvJ"
NEW_TYPED = "Kp3mRtY4"


def secret_pieces():
    pieces = set()
    for word in (OLD_TYPED, NEW_TYPED):
        for w in (word, word.upper(), word.lower()):
            pieces.update(w[i:i + 3] for i in range(len(w) - 2))
    return pieces


def everything_said(reader, obj, out):
    """Every property and text an object offers, as strings, and those of
    all below it."""
    Atspi = reader.Atspi
    out.append(obj.get_name())
    out.append(obj.get_description())
    out.append(obj.get_role_name())
    out.append(" ".join(s.value_nick for s in obj.get_state_set().get_states()))
    out.extend("%s=%s" % kv for kv in (obj.get_attributes() or {}).items())
    for relation in obj.get_relation_set():
        out.extend(relation.get_target(i).get_name() for i in range(relation.get_n_targets()))
    if obj.get_role() in (Atspi.Role.PASSWORD_TEXT, Atspi.Role.LABEL):
        n = Atspi.Text.get_character_count(obj)
        out.append(Atspi.Text.get_text(obj, 0, -1))
        for i in range(n):
            out.append(chr(Atspi.Text.get_character_at_offset(obj, i)))
            for granularity in (Atspi.TextGranularity.CHAR, Atspi.TextGranularity.WORD, Atspi.TextGranularity.LINE):
                out.append(Atspi.Text.get_string_at_offset(obj, i, granularity).content)
    if obj.get_role() == Atspi.Role.PUSH_BUTTON:
        out.append(Atspi.Action.get_action_name(obj, 0))
        out.append(Atspi.Action.get_action_description(obj, 0))
        out.append(Atspi.Action.get_key_binding(obj, 0))
    for i in range(obj.get_child_count()):
        everything_said(reader, obj.get_child_at_index(i), out)


def event_strings(event):
    said = [event.type, str(event.detail1), str(event.detail2)]
    for obj in (event.source, event.any_data if hasattr(event.any_data, "get_name") else None):
        if obj is not None:
            said += [obj.get_name(), obj.get_description()]
    if not hasattr(event.any_data, "get_name"):
        said.append(repr(event.any_data))
    return said


def case_no_secrets_on_the_bus():
    """Passwords typed into the three fields: the fields give placeholders
    of the right number, the caret and a selection made through the bus,
    and no property or event of the whole session, the report box
    included, carries any piece of the passwords."""
    with Session(PROGRAM) as session:
        reader, frame = start(session)
        Atspi = reader.Atspi
        reader.listen("object:", "window:", "focus:")
        reader.pump("the listener to be in place", lambda: True, 0.5)
        session.wait_for_keyboard()
        session.type(OLD_TYPED)
        session.keys("Tab")
        session.type(NEW_TYPED)
        session.keys("Tab")
        session.type(NEW_TYPED)
        fields = password_fields(reader, frame)
        reader.pump("the typed characters", lambda: Atspi.Text.get_character_count(fields[2]) == len(NEW_TYPED))
        check(Atspi.Text.add_selection(fields[2], 0, len(NEW_TYPED)), "the retype field took no selection")

        for field, typed in zip(fields, (OLD_TYPED, NEW_TYPED, NEW_TYPED)):
            text = Atspi.Text.get_text(field, 0, -1)
            expect_equal(len(typed), len(text), "placeholders in " + field.get_name())
            check(len(set(text)) == 1 and not set(text) & set(typed + typed.upper()),
                  "%s shows %r" % (field.get_name(), text))
        selection = Atspi.Text.get_selection(fields[2], 0)
        expect_equal((0, len(NEW_TYPED)), (selection.start_offset, selection.end_offset),
                     "selection in the retype field")
        expect_equal(len(OLD_TYPED), Atspi.Text.get_caret_offset(fields[0]), "caret in the old-password field")

        said = []
        everything_said(reader, reader.application(), said)
        reader.click(buttons_by_name(reader, frame)["Change"])
        alert = reader.top_level(Atspi.Role.ALERT)
        everything_said(reader, reader.application(), said)
        reader.pump("the report's events", lambda: any(e.source.get_role() == Atspi.Role.ALERT
                                                        for e in reader.events))
        typed = [e for e in reader.events if e.type == "object:text-changed:insert"
                 and e.source.get_role() == Atspi.Role.PASSWORD_TEXT]
        expect_equal(len(OLD_TYPED) + 2 * len(NEW_TYPED), sum(e.detail2 for e in typed), "characters heard typed")
        check(all(len(set(e.any_data)) == 1 and e.any_data[0] == Atspi.Text.get_text(fields[0], 0, 1) for e in typed),
              "typing was heard as %r" % [e.any_data for e in typed])
        for event in reader.events:
            said.extend(event_strings(event))
        leaks = sorted({s for s in said if s for p in secret_pieces() if p in s})
        expect_equal([], leaks, "texts carrying a piece of a password")
        reader.click(buttons_by_name(reader, alert)["OK"])
        expect_equal(0, session.exit_status(), "exit status after OK")


def starts_and_ends(bus):
    """The window comes up and takes the keys, and Escape ends the program
    with status 0."""
    with Session(PROGRAM, bus=bus) as session:
        session.start_program()
        session.wait_for_keyboard()
        session.keys("Escape")
        expect_equal(0, session.exit_status(), "exit status after Escape (bus: %s)" % bus)


def case_no_bus():
    """With no session bus announced, and with a session bus that has no
    accessibility bus, the program starts and ends as always."""
    for bus in (None, "session"):
        starts_and_ends(bus)


def case_silent_bus():
    """A bus that takes the connection and never answers (a socket that
    reads nothing, a session bus stopped with SIGSTOP, an accessibility bus
    given directly that never answers): the program starts and ends as
    without a bus."""
    for bus in ("silent", "stopped", "silent-atspi"):
        starts_and_ends(bus)


def case_rows_out_of_range():
    """Selection calls that name a row the server list does not have, in
    16 bits or not, are refused and change nothing: every row stays as it
    was, and a row in range still changes."""
    with Session(PROGRAM) as session:
        reader, frame = start(session)
        Atspi, S = reader.Atspi, reader.Atspi.StateType
        servers = reader.all_below(frame, Atspi.Role.LIST)[0]
        rows = reader.all_below(servers, Atspi.Role.LIST_ITEM)

        def selected():
            return [reader.has_state(r, S.SELECTED) for r in rows]

        outside = [3, -1, 65535, 65536, 65536 + 1, 2 ** 31 - 1, -(2 ** 31)]
        for index in outside:
            expect_equal(False, Atspi.Selection.deselect_child(servers, index), "DeselectChild(%d)" % index)
            expect_equal([True] * 3, selected(), "rows selected after DeselectChild(%d)" % index)
            expect_equal(False, Atspi.Selection.is_child_selected(servers, index), "IsChildSelected(%d)" % index)
        expect_equal(True, Atspi.Selection.deselect_child(servers, 0), "DeselectChild(0)")
        expect_equal([False, True, True], selected(), "rows selected after DeselectChild(0)")
        for index in outside:
            expect_equal(False, Atspi.Selection.select_child(servers, index), "SelectChild(%d)" % index)
            expect_equal([False, True, True], selected(), "rows selected after SelectChild(%d)" % index)
        expect_equal(True, Atspi.Selection.select_child(servers, 0), "SelectChild(0)")
        expect_equal([True] * 3, selected(), "rows selected after SelectChild(0)")


def case_offsets_out_of_range():
    """Text calls that name an offset past the text typed into a password
    field, in 16 bits or not, are refused and move neither the caret nor
    the selection; an offset inside still does."""
    with Session(PROGRAM) as session:
        reader, frame = start(session)
        Atspi = reader.Atspi
        session.wait_for_keyboard()
        session.type("abc")
        field = password_fields(reader, frame)[0]
        reader.pump("the typed characters", lambda: Atspi.Text.get_character_count(field) == 3)

        def where():
            selections = Atspi.Text.get_n_selections(field)
            return Atspi.Text.get_caret_offset(field), selections

        for offset in [4, -1, 65535, 65536, 65536 + 2, 2 ** 31 - 1]:
            expect_equal(False, Atspi.Text.set_caret_offset(field, offset), "SetCaretOffset(%d)" % offset)
            expect_equal(False, Atspi.Text.add_selection(field, 0, offset), "AddSelection(0, %d)" % offset)
            expect_equal(False, Atspi.Text.set_selection(field, 0, offset, 1), "SetSelection(0, %d, 1)" % offset)
            expect_equal((3, 0), where(), "caret and selections after offset %d" % offset)
        expect_equal(True, Atspi.Text.add_selection(field, 0, 2), "AddSelection(0, 2)")
        expect_equal((2, 1), where(), "caret and selections after AddSelection(0, 2)")


def case_bus_gone():
    """The accessibility bus going away while the program runs changes
    nothing for the user: the keys still work and Escape ends it."""
    with Session(PROGRAM) as session:
        reader, frame = start(session)
        expect_equal(3, len(password_fields(reader, frame)), "password fields before the bus went")
        session.stop_accessibility_bus()
        session.wait_for_keyboard()
        session.type("abc")
        session.keys("Tab", "Tab", "Escape")
        expect_equal(0, session.exit_status(), "exit status after Escape")


CASES = {
    "tree": case_tree,
    "events": case_events,
    "keys": case_keys,
    "change": case_change_through_the_bus,
    "secrets": case_no_secrets_on_the_bus,
    "no_bus": case_no_bus,
    "silent_bus": case_silent_bus,
    "rows": case_rows_out_of_range,
    "offsets": case_offsets_out_of_range,
    "bus_gone": case_bus_gone,
}

if __name__ == "__main__":
    CASES[sys.argv[2]]()
    print("ok")
