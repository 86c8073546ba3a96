// The accessibility bridge's own view: accessible objects made from the
// layer's windows (tree.cpp), their D-Bus interfaces (methods.cpp) and the
// connection to the AT-SPI bus (bus.cpp). Nothing here is seen by the rest
// of the layer, which only calls a11y_start, a11y_service and a11y_notify.
// Plain libdbus rather than ATK and its bridge: one socket to watch beside
// the host's own wait, no GLib main loop to drive, and the set-up calls
// made off the program's thread, so that a bus which is slow or absent
// never holds up the program.
#pragma once

#include <string>
#include <vector>

// The layer's TRUE and FALSE first: libdbus only defines its own macros
// when none exist.
#include "charset.h"
#include "internal.h"

#include <atspi/atspi-constants.h>
#include <dbus/dbus.h>

namespace win16::a11y {

// One accessible object: the application itself, a window (top-level or
// control), or one row of a list box.
struct Node {
    enum class Kind { Null, Root, Window, Row };
    Kind kind = Kind::Null;
    HWND hwnd = 0;   // Window and Row
    int row = -1;    // Row

    static Node root() { return Node{Kind::Root, 0, -1}; }
    static Node window(HWND h) { return Node{Kind::Window, h, -1}; }
    static Node list_row(HWND list, int r) { return Node{Kind::Row, list, r}; }
    bool operator==(const Node&) const = default;
};

// ---------------------------------------------------------------------------
// The tree (tree.cpp): what each object is, as a screen reader sees it.

std::string object_path(const Node& n);
// The object a path names, Kind::Null for a path of no live object.
Node node_from_path(const char* path);

AtspiRole role_of(const Node& n);
std::string name_of(const Node& n);          // UTF-8
std::string description_of(const Node& n);   // UTF-8; an alert's lines, a frame's keys
std::vector<Node> children_of(const Node& n);
Node parent_of(const Node& n);   // Kind::Null above the application
int index_in_parent(const Node& n);
// Two 32-bit words of AtspiStateType bits.
void states_of(const Node& n, std::uint32_t out[2]);
struct Relation {
    AtspiRelationType type;
    Node target;
};
std::vector<Relation> relations_of(const Node& n);
RECT screen_extents(const Node& n);   // the object's rectangle on the screen
bool has_text(const Node& n);
bool has_action(const Node& n);
bool has_selection(const Node& n);

// Text as a reader may see it: a password field gives one placeholder per
// character and never its characters.
std::string visible_text(const Node& n);   // Latin-1: one byte a character
int text_length(const Node& n);            // in characters
char placeholder(HWND edit);               // what a password field shows for each character
// The selection's two ends and the caret, in characters.
struct TextSelection {
    int start = 0, end = 0, caret = 0;
};
TextSelection text_selection(const Node& n);
int known_caret(HWND edit);   // events.cpp: the caret as last told, -1 if not

// The keys of the program's accelerators (keys.cpp): the one that reaches
// a control, as its key binding (";;<Alt>s"); and the keys that reach the
// controls of a top-level window, as its description says them ("Help:
// F1."). Empty when there is none.
std::string key_binding(const Node& n);
std::string keys_description(HWND top_level);

// What a click on the object does, done the way the user would: a press and
// a release of the mouse button over its middle. False when the object is
// not on the screen or another window holds the mouse.
bool click(const Node& n);

// The word a button's picture shows, found from the name of the picture
// resource its face draws; empty when the face names no known picture.
std::string picture_name(HWND button);

// ---------------------------------------------------------------------------
// The D-Bus side (methods.cpp, bus.cpp)

// Answers one method call on an object; null when the object, interface or
// member is unknown (the caller then answers with an error).
DBusMessage* answer(DBusMessage* call, const Node& n);

// The bus name of this application and of the desktop it is embedded in.
const char* own_bus_name();
bool connected();   // the bus is set up and may be used
void append_reference(DBusMessageIter* it, const Node& n);
void append_desktop_reference(DBusMessageIter* it);   // the root's parent

// Sends an event signal: interface org.a11y.atspi.Event.<group>, member, on
// the object; does nothing while no bus is connected.
void emit(const Node& n, const char* group, const char* member, const char* detail, int detail1, int detail2);
void emit_child_event(const Node& parent, const char* detail, int index, const Node& child);
// Text inserted or deleted at offset; utf8 is what a reader may hear of it.
void emit_text_event(const Node& n, const char* detail, int offset, int length, const std::string& utf8);

}   // namespace win16::a11y
