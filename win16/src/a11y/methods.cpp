// The AT-SPI interfaces of the accessible objects on D-Bus: Accessible,
// Application, Component, Text, Action and Selection, and their
// properties. Each method is a short function in a table by interface and
// member; the answers come from the tree.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "a11y/a11y.h"

namespace win16::a11y {

namespace {

// These strings are both what get_interfaces announces and the first key of the two tables below.
// They are compared by content, through std::string_view or strcmp, so a caller's own copy of the
// name matches.
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kApplication = "org.a11y.atspi.Application";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kText = "org.a11y.atspi.Text";
constexpr const char* kAction = "org.a11y.atspi.Action";
constexpr const char* kSelection = "org.a11y.atspi.Selection";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// Stays 0 until set_property stores an id. p_id reads it back as the Id property.
int s_application_id = 0;   // given to us by the registry

// Appending to a reply.
struct Out {
    // Borrowed: the iterator must stay open for as long as the Out is used. Out is passed by
    // value, and its copies append to the same place in the message.
    DBusMessageIter* it;

    // libdbus takes the address of the value, which for a string is the address of a char pointer,
    // hence the local. It copies the characters into the message, so a temporary string will do.
    // They must be valid UTF-8, which is why text is converted before it comes here.
    void str(const std::string& v) const {
        const char* p = v.c_str();
        dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &p);
    }
    void i32(int v) const {
        dbus_int32_t x = v;
        dbus_message_iter_append_basic(it, DBUS_TYPE_INT32, &x);
    }
    void u32(std::uint32_t v) const {
        dbus_uint32_t x = v;
        dbus_message_iter_append_basic(it, DBUS_TYPE_UINT32, &x);
    }
    // A D-Bus boolean is read as 32 bits, so the address of a C++ bool must not be passed
    // directly.
    void boolean(bool v) const {
        dbus_bool_t x = v ? TRUE : FALSE;
        dbus_message_iter_append_basic(it, DBUS_TYPE_BOOLEAN, &x);
    }
    // Even an empty dictionary has to be opened and closed, or the reply would lack the argument
    // and its type.
    void empty_dict() const {
        DBusMessageIter dict;
        dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "{ss}", &dict);
        dbus_message_iter_close_container(it, &dict);
    }
};

// The argument at index, counted from 0. A missing argument or one of another type reads as 0,
// which callers can't tell from a real 0: DoAction without an argument does action 0.
int int_arg(DBusMessage* call, int index) {
    DBusMessageIter it;
    if (!dbus_message_iter_init(call, &it)) return 0;
    for (int i = 0; i < index; ++i)
        if (!dbus_message_iter_next(&it)) return 0;
    int type = dbus_message_iter_get_arg_type(&it);
    // Signed and unsigned are both taken, as they have the same width. An unsigned 4294967295
    // arrives as -1, so callers have to check for negative values.
    if (type != DBUS_TYPE_INT32 && type != DBUS_TYPE_UINT32) return 0;
    dbus_int32_t v = 0;
    dbus_message_iter_get_basic(&it, &v);
    return v;
}

// The result points into the message and is good only while call lives. A missing argument, or one
// that is not a string, reads as the empty string.
const char* string_arg(DBusMessage* call, int index) {
    DBusMessageIter it;
    if (!dbus_message_iter_init(call, &it)) return "";
    for (int i = 0; i < index; ++i)
        if (!dbus_message_iter_next(&it)) return "";
    if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING) return "";
    const char* v = "";
    dbus_message_iter_get_basic(&it, &v);
    return v;
}

// ---------------------------------------------------------------------------
// Accessible

struct RoleName {
    AtspiRole role;
    const char* name;
};
// A role without a row here is told as "unknown". The array's size is written out and has to grow
// with the rows.
constexpr std::array<RoleName, 11> kRoleNames{{
    {ATSPI_ROLE_APPLICATION, "application"},
    {ATSPI_ROLE_FRAME, "frame"},
    {ATSPI_ROLE_ALERT, "alert"},
    {ATSPI_ROLE_PUSH_BUTTON, "push button"},
    {ATSPI_ROLE_LABEL, "label"},
    {ATSPI_ROLE_ICON, "icon"},
    {ATSPI_ROLE_ENTRY, "entry"},
    {ATSPI_ROLE_PASSWORD_TEXT, "password text"},
    {ATSPI_ROLE_LIST, "list"},
    {ATSPI_ROLE_LIST_ITEM, "list item"},
    {ATSPI_ROLE_PANEL, "panel"},
}};

std::string role_name(const Node& n) {
    AtspiRole role = role_of(n);
    for (const RoleName& r : kRoleNames)
        if (r.role == role) return r.name;
    return "unknown";
}

// The array is opened with its element type, so an object without children still answers with a
// well-formed empty array.
void get_children(DBusMessage*, const Node& n, Out o) {
    DBusMessageIter array;
    dbus_message_iter_open_container(o.it, DBUS_TYPE_ARRAY, "(so)", &array);
    for (const Node& c : children_of(n))
        append_reference(&array, c);
    dbus_message_iter_close_container(o.it, &array);
}

// The index is into the same list that GetChildren and ChildCount use, built anew for each call. A
// negative or too large index is answered with a reference to a default Node rather than an error.
void get_child_at_index(DBusMessage* call, const Node& n, Out o) {
    std::vector<Node> children = children_of(n);
    int i = int_arg(call, 0);
    append_reference(o.it, i >= 0 && i < static_cast<int>(children.size()) ? children[i] : Node{});
}

// Each relation becomes an entry of its type and an array holding its one target. Containers are
// closed from the inside out, since libdbus allows no appending to an outer iterator while an
// inner one is open.
void get_relation_set(DBusMessage*, const Node& n, Out o) {
    DBusMessageIter array, entry, targets;
    dbus_message_iter_open_container(o.it, DBUS_TYPE_ARRAY, "(ua(so))", &array);
    for (const Relation& r : relations_of(n)) {
        dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &entry);
        Out{&entry}.u32(r.type);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_ARRAY, "(so)", &targets);
        append_reference(&targets, r.target);
        dbus_message_iter_close_container(&entry, &targets);
        dbus_message_iter_close_container(&array, &entry);
    }
    dbus_message_iter_close_container(o.it, &array);
}

// The states are a set of 64 bits sent as two words, the low one first: state s is bit s % 32 of
// word s / 32, so state 40 would be bit 8 of the second word.
void get_state(DBusMessage*, const Node& n, Out o) {
    std::uint32_t bits[2];
    states_of(n, bits);
    DBusMessageIter array;
    dbus_message_iter_open_container(o.it, DBUS_TYPE_ARRAY, "u", &array);
    Out{&array}.u32(bits[0]);
    Out{&array}.u32(bits[1]);
    dbus_message_iter_close_container(o.it, &array);
}

// Has to agree with offers(), which decides what answer() accepts: an interface listed here but
// refused there would be announced and then not answered.
void get_interfaces(DBusMessage*, const Node& n, Out o) {
    DBusMessageIter array;
    dbus_message_iter_open_container(o.it, DBUS_TYPE_ARRAY, "s", &array);
    Out a{&array};
    a.str(kAccessible);
    if (n.kind == Node::Kind::Root)
        a.str(kApplication);
    else
        a.str(kComponent);
    if (has_text(n)) a.str(kText);
    if (has_action(n)) a.str(kAction);
    if (has_selection(n)) a.str(kSelection);
    dbus_message_iter_close_container(o.it, &array);
}

// ---------------------------------------------------------------------------
// Component

// A rectangle in the coordinates asked for: the screen (0), the top-level
// window (1) or the parent (2).
RECT in_coordinates(const Node& n, RECT r, int coord_type) {
    Node origin_of = Node{};
    if (coord_type == 1) {
        // Climbs until the next step would be the root or nothing, which leaves the top-level
        // window. A top-level window finds itself, so its own corner comes out as 0, 0.
        for (Node p = n; p.kind != Node::Kind::Null && p.kind != Node::Kind::Root; p = parent_of(p))
            origin_of = p;
    } else if (coord_type == 2) {
        origin_of = parent_of(n);
    }
    // With no origin, or with the root as the parent, the rectangle stays in screen coordinates.
    // So a top-level window gives the same answer for its parent as for the screen.
    if (origin_of.kind == Node::Kind::Window || origin_of.kind == Node::Kind::Row) {
        RECT o = screen_extents(origin_of);
        // All four edges move alike, which keeps the size: a control at 130, 90 on the screen in a
        // window at 100, 50 comes out at 30, 40.
        r = RECT{r.left - o.left, r.top - o.top, r.right - o.left, r.bottom - o.top};
    }
    return r;
}

// The answer is one structure of x, y, width and height, not of edges: a rectangle from 30, 40 to
// 110, 64 is sent as 30, 40, 80, 24. GetPosition and GetSize send plain integers instead.
void get_extents(DBusMessage* call, const Node& n, Out o) {
    RECT r = in_coordinates(n, screen_extents(n), int_arg(call, 0));
    DBusMessageIter box;
    dbus_message_iter_open_container(o.it, DBUS_TYPE_STRUCT, nullptr, &box);
    Out b{&box};
    b.i32(r.left);
    b.i32(r.top);
    b.i32(r.right - r.left);
    b.i32(r.bottom - r.top);
    dbus_message_iter_close_container(o.it, &box);
}

void get_position(DBusMessage* call, const Node& n, Out o) {
    RECT r = in_coordinates(n, screen_extents(n), int_arg(call, 0));
    o.i32(r.left);
    o.i32(r.top);
}

void get_size(DBusMessage*, const Node& n, Out o) {
    RECT r = screen_extents(n);
    o.i32(r.right - r.left);
    o.i32(r.bottom - r.top);
}

// Brings the rectangle into the caller's coordinates rather than the point to the screen.
// Arguments 0, 1 and 2 are x, y and the coordinate type, for both methods that use this. The right
// and bottom edges are outside, so of two controls that touch, only one holds the point on their
// border.
bool point_inside(const Node& n, DBusMessage* call) {
    RECT r = in_coordinates(n, screen_extents(n), int_arg(call, 2));
    int x = int_arg(call, 0), y = int_arg(call, 1);
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Looks at direct children only, and the first in tree order that holds the point wins. With
// parent coordinates the point is relative to n, since n is the parent of each child tested.
void get_accessible_at_point(DBusMessage* call, const Node& n, Out o) {
    for (const Node& c : children_of(n)) {
        if (point_inside(c, call)) return append_reference(o.it, c);
    }
    append_reference(o.it, Node{});
}

void grab_focus(DBusMessage*, const Node& n, Out o) {
    // The kind is tested first, so that a row or the root never reaches the window calls. A hidden
    // or disabled window is refused without moving the focus.
    bool ok = n.kind == Node::Kind::Window && IsWindowVisible(n.hwnd) && IsWindowEnabled(n.hwnd);
    if (ok) SetFocus(n.hwnd);
    // SetFocus returns the window that had the focus before, not success, so the outcome is read
    // back with GetFocus.
    o.boolean(ok && GetFocus() == n.hwnd);
}

// ---------------------------------------------------------------------------
// Text: offsets count characters; a password field's text is placeholders.

std::string text_range(const Node& n, int start, int end) {
    std::string text = visible_text(n);
    int length = static_cast<int>(text.size());
    // The end is settled first, because std::clamp needs its upper bound not to be below its lower
    // one. In a text of 5 characters, 2 to -1 gives characters 2 to 5, and 4 to 2 gives an empty
    // string.
    if (end < 0 || end > length) end = length;
    start = std::clamp(start, 0, end);
    // Cut first and converted after: offsets count Latin-1 characters of one byte each, and some
    // of these take two bytes in UTF-8.
    return latin1_to_utf8(text.substr(start, end - start));
}

void get_text(DBusMessage* call, const Node& n, Out o) {
    o.str(text_range(n, int_arg(call, 0), int_arg(call, 1)));
}

// One character for the character boundary; the whole line (the text is a
// single line) for words, sentences and lines alike.
void text_at_offset(DBusMessage* call, const Node& n, Out o) {
    int offset = int_arg(call, 0);
    int length = text_length(n);
    bool character = int_arg(call, 1) == 0;
    // In a text of 5 characters, offset 2 gives the range 2 to 3, and offset 5, the caret behind
    // the last character, gives the empty range 5 to 5. The range goes out after the text, so that
    // a reader can step on from its end.
    int start = character ? std::clamp(offset, 0, length) : 0;
    int end = character ? std::min(start + 1, length) : length;
    o.str(text_range(n, start, end));
    o.i32(start);
    o.i32(end);
}

void get_character_at_offset(DBusMessage* call, const Node& n, Out o) {
    std::string text = visible_text(n);
    int offset = int_arg(call, 0);
    // Latin-1 codes equal the Unicode code points asked for. Without the unsigned cast, 0xE9 could
    // come out as -23 instead of 233. An offset outside the text gives 0.
    o.i32(offset >= 0 && offset < static_cast<int>(text.size()) ? static_cast<unsigned char>(text[offset]) : 0);
}

// There is one selection at most. Equal ends mean a bare caret, which does not count as a
// selection.
void get_n_selections(DBusMessage*, const Node& n, Out o) {
    TextSelection s = text_selection(n);
    o.i32(s.start != s.end ? 1 : 0);
}

void get_selection(DBusMessage*, const Node& n, Out o) {
    TextSelection s = text_selection(n);
    o.i32(s.start);
    o.i32(s.end);
}

// Offsets outside the text are refused: in EM_SETSEL's 16 bits they would
// name other places (65536 the start, 65535 no selection at all).
bool select_text(const Node& n, int start, int end) {
    // The role is checked before anything is sent, because EM_SETSEL is a message for edit
    // controls only.
    AtspiRole role = role_of(n);
    if (role != ATSPI_ROLE_PASSWORD_TEXT && role != ATSPI_ROLE_ENTRY) return false;
    int length = text_length(n);
    // An offset equal to the length is allowed: it is the place behind the last character.
    if (start < 0 || end < 0 || start > length || end > length) return false;
    // Start goes into the low word and end into the high word. The casts lose nothing as long as
    // the text's length fits in 16 bits.
    SendMessage(n.hwnd, EM_SETSEL, 0, MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(end)));
    return true;
}

void set_selection(DBusMessage* call, const Node& n, Out o) {
    // Argument 0 is the number of the selection. It is not read, as there is only one, so the
    // range starts at argument 1.
    o.boolean(select_text(n, int_arg(call, 1), int_arg(call, 2)));
}

// AddSelection carries no selection number, so its range starts at argument 0. A field holds a
// single selection, so the new range takes the place of the old one.
void add_selection(DBusMessage* call, const Node& n, Out o) {
    o.boolean(select_text(n, int_arg(call, 0), int_arg(call, 1)));
}

void set_caret_offset(DBusMessage* call, const Node& n, Out o) {
    // Equal ends select nothing and leave just the caret there, so moving the caret also drops any
    // selection.
    o.boolean(select_text(n, int_arg(call, 0), int_arg(call, 0)));
}

// The whole text is one run without attributes, from 0 to its length, whatever offset was asked
// about.
void text_attributes(DBusMessage*, const Node& n, Out o) {
    o.empty_dict();
    o.i32(0);
    o.i32(text_length(n));
}

void default_attributes(DBusMessage*, const Node&, Out o) {
    o.empty_dict();
}

// The coordinate type is argument 1 here, behind the offset. The rectangle is that of the whole
// object for each offset.
void character_extents(DBusMessage* call, const Node& n, Out o) {
    RECT r = in_coordinates(n, screen_extents(n), int_arg(call, 1));
    o.i32(r.left);
    o.i32(r.top);
    o.i32(r.right - r.left);
    o.i32(r.bottom - r.top);
}

// ---------------------------------------------------------------------------
// Action: one action, "click", done as the user's click.

void get_action_name(DBusMessage*, const Node&, Out o) {
    o.str("click");
}

// Serves both Action's GetDescription and Application's GetApplicationBusAddress in the table.
void get_empty_string(DBusMessage*, const Node&, Out o) {
    o.str("");
}

void get_key_binding(DBusMessage*, const Node& n, Out o) {
    o.str(key_binding(n));
}

// One entry of name, description and key binding. It has to stay in step with p_n_actions, which
// says 1, and with do_action, which takes index 0 alone.
void get_actions(DBusMessage*, const Node& n, Out o) {
    DBusMessageIter array, entry;
    dbus_message_iter_open_container(o.it, DBUS_TYPE_ARRAY, "(sss)", &array);
    dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &entry);
    Out e{&entry};
    e.str("click");
    e.str("");
    e.str(key_binding(n));
    dbus_message_iter_close_container(&array, &entry);
    dbus_message_iter_close_container(o.it, &array);
}

void do_action(DBusMessage* call, const Node& n, Out o) {
    // The index is tested first, so another index clicks nothing and is answered with false.
    o.boolean(int_arg(call, 0) == 0 && click(n));
}

// ---------------------------------------------------------------------------
// Selection, of a list's rows

std::vector<int> selected_rows(HWND list) {
    std::vector<int> rows;
    // An error from the list is negative: as a count it ends the loop at once, and as a selection
    // state it counts as not selected. The rows come out in ascending order.
    for (int r = 0, count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0)); r < count; ++r)
        if (SendMessage(list, LB_GETSEL, r, 0) > 0) rows.push_back(r);
    return rows;
}

// The index counts selected rows, not all rows: with rows 1 and 4 selected, index 1 is row 4.
void get_selected_child(DBusMessage* call, const Node& n, Out o) {
    std::vector<int> rows = selected_rows(n.hwnd);
    int i = int_arg(call, 0);
    append_reference(o.it, i >= 0 && i < static_cast<int>(rows.size()) ? Node::list_row(n.hwnd, rows[i]) : Node{});
}

bool is_row(const Node& n, int row) {
    return row >= 0 && row < static_cast<int>(SendMessage(n.hwnd, LB_GETCOUNT, 0, 0));
}

void is_child_selected(DBusMessage* call, const Node& n, Out o) {
    int row = int_arg(call, 0);
    // is_row comes first, so the list is asked only about rows it has.
    o.boolean(is_row(n, row) && SendMessage(n.hwnd, LB_GETSEL, static_cast<WPARAM>(row), 0) > 0);
}

// A row outside the list is refused and changes nothing: in LB_SETSEL's 16
// bits it could name another row, or (65535, -1) every row.
void set_row_selection(const Node& n, int row, bool on, Out o) {
    if (!is_row(n, row)) return o.boolean(false);
    // LB_SETSEL takes on or off in wParam and the row in the low word of lParam. If the list
    // answers LB_ERR, the caller is told false.
    o.boolean(SendMessage(n.hwnd, LB_SETSEL, on ? TRUE : FALSE, MAKELPARAM(static_cast<WORD>(row), 0)) != LB_ERR);
}

// Here the row -1 is meant: it makes LB_SETSEL act on every row. This is the value that
// set_row_selection's range check keeps out.
void set_every_row(const Node& n, bool on, Out o) {
    o.boolean(SendMessage(n.hwnd, LB_SETSEL, on ? TRUE : FALSE, MAKELPARAM(static_cast<WORD>(-1), 0)) != LB_ERR);
}

void select_child(DBusMessage* call, const Node& n, Out o) {
    set_row_selection(n, int_arg(call, 0), true, o);
}

void deselect_child(DBusMessage* call, const Node& n, Out o) {
    set_row_selection(n, int_arg(call, 0), false, o);
}

// The index is again among the selected rows, and it shifts with each change: with rows 1, 4 and 6
// selected, deselecting index 0 twice clears rows 1 and 4.
void deselect_selected_child(DBusMessage* call, const Node& n, Out o) {
    std::vector<int> rows = selected_rows(n.hwnd);
    int i = int_arg(call, 0);
    if (i < 0 || i >= static_cast<int>(rows.size())) return o.boolean(false);
    set_row_selection(n, rows[i], false, o);
}

void select_all(DBusMessage*, const Node& n, Out o) {
    set_every_row(n, true, o);
}

void clear_selection(DBusMessage*, const Node& n, Out o) {
    set_every_row(n, false, o);
}

// ---------------------------------------------------------------------------
// The tables

using Method = void (*)(DBusMessage* call, const Node& n, Out o);
// A method appends its results to the reply that answer() has already begun. It has no way to
// report an error, so a bad argument has to show in the results, as false, 0 or a default
// reference.
struct MethodEntry {
    const char* interface;
    const char* member;
    Method method;
};

void get_index_in_parent(DBusMessage*, const Node& n, Out o) {
    o.i32(index_in_parent(n));
}
void get_role(DBusMessage*, const Node& n, Out o) {
    o.u32(role_of(n));
}
void get_role_name(DBusMessage*, const Node& n, Out o) {
    o.str(role_name(n));
}
void get_attributes(DBusMessage*, const Node&, Out o) {
    o.empty_dict();
}
void get_application(DBusMessage*, const Node&, Out o) {
    append_reference(o.it, Node::root());
}
void get_locale(DBusMessage*, const Node&, Out o) {
    o.str("C");
}
void contains(DBusMessage* call, const Node& n, Out o) {
    o.boolean(point_inside(n, call));
}
// Objects directly under the root are the top-level windows; the rest are widgets inside them.
void get_layer(DBusMessage*, const Node& n, Out o) {
    o.u32(parent_of(n) == Node::root() ? ATSPI_LAYER_WINDOW : ATSPI_LAYER_WIDGET);
}
void get_false(DBusMessage*, const Node&, Out o) {
    o.boolean(false);
}

// The size has to match the rows: more rows than that do not compile, and fewer would leave
// entries with null names, which find_method must not compare. Where two names share a function,
// its reply has to suit both.
constexpr std::array<MethodEntry, 48> kMethods{{
    {kAccessible, "GetChildren", get_children},
    {kAccessible, "GetChildAtIndex", get_child_at_index},
    {kAccessible, "GetIndexInParent", get_index_in_parent},
    {kAccessible, "GetRelationSet", get_relation_set},
    {kAccessible, "GetRole", get_role},
    {kAccessible, "GetRoleName", get_role_name},
    {kAccessible, "GetLocalizedRoleName", get_role_name},
    {kAccessible, "GetState", get_state},
    {kAccessible, "GetAttributes", get_attributes},
    {kAccessible, "GetApplication", get_application},
    {kAccessible, "GetInterfaces", get_interfaces},
    {kApplication, "GetLocale", get_locale},
    {kApplication, "GetApplicationBusAddress", get_empty_string},
    {kComponent, "Contains", contains},
    {kComponent, "GetAccessibleAtPoint", get_accessible_at_point},
    {kComponent, "GetExtents", get_extents},
    {kComponent, "GetPosition", get_position},
    {kComponent, "GetSize", get_size},
    {kComponent, "GetLayer", get_layer},
    {kComponent, "GrabFocus", grab_focus},
    {kText, "GetText", get_text},
    {kText, "GetTextAtOffset", text_at_offset},
    {kText, "GetStringAtOffset", text_at_offset},
    {kText, "GetCharacterAtOffset", get_character_at_offset},
    {kText, "GetNSelections", get_n_selections},
    {kText, "GetSelection", get_selection},
    {kText, "SetSelection", set_selection},
    {kText, "AddSelection", add_selection},
    {kText, "SetCaretOffset", set_caret_offset},
    {kText, "RemoveSelection", get_false},
    {kText, "GetAttributes", text_attributes},
    {kText, "GetAttributeRun", text_attributes},
    {kText, "GetDefaultAttributes", default_attributes},
    {kText, "GetDefaultAttributeSet", default_attributes},
    {kText, "GetCharacterExtents", character_extents},
    {kAction, "GetName", get_action_name},
    {kAction, "GetLocalizedName", get_action_name},
    {kAction, "GetDescription", get_empty_string},
    {kAction, "GetKeyBinding", get_key_binding},
    {kAction, "GetActions", get_actions},
    {kAction, "DoAction", do_action},
    {kSelection, "GetSelectedChild", get_selected_child},
    {kSelection, "IsChildSelected", is_child_selected},
    {kSelection, "SelectChild", select_child},
    {kSelection, "DeselectChild", deselect_child},
    {kSelection, "DeselectSelectedChild", deselect_selected_child},
    {kSelection, "SelectAll", select_all},
    {kSelection, "ClearSelection", clear_selection},
}};

// Properties: each appended inside its variant.
using Getter = void (*)(const Node& n, DBusMessageIter* variant);
// The signature opens the variant, and get has to append exactly one value of that type.
struct PropertyEntry {
    const char* interface;
    const char* name;
    const char* signature;
    Getter get;
};

void p_name(const Node& n, DBusMessageIter* v) {
    Out{v}.str(name_of(n));
}
void p_description(const Node& n, DBusMessageIter* v) {
    Out{v}.str(description_of(n));
}
// The root has no parent in this tree; above it is the desktop, which has a reference of its own.
void p_parent(const Node& n, DBusMessageIter* v) {
    if (n.kind == Node::Kind::Root)
        append_desktop_reference(v);
    else
        append_reference(v, parent_of(n));
}
// Counts the list that GetChildAtIndex indexes, so the indexes 0 to count - 1 are the good ones,
// as long as the tree does not change in between.
void p_child_count(const Node& n, DBusMessageIter* v) {
    Out{v}.i32(static_cast<int>(children_of(n).size()));
}
void p_empty(const Node&, DBusMessageIter* v) {
    Out{v}.str("");
}
void p_locale(const Node&, DBusMessageIter* v) {
    Out{v}.str("C");
}
void p_toolkit(const Node&, DBusMessageIter* v) {
    Out{v}.str("win16");
}
void p_version(const Node&, DBusMessageIter* v) {
    Out{v}.str("1.0");
}
void p_atspi_version(const Node&, DBusMessageIter* v) {
    Out{v}.str("2.1");
}
void p_id(const Node&, DBusMessageIter* v) {
    Out{v}.i32(s_application_id);
}
void p_char_count(const Node& n, DBusMessageIter* v) {
    Out{v}.i32(text_length(n));
}
void p_caret(const Node& n, DBusMessageIter* v) {
    Out{v}.i32(text_selection(n).caret);
}
void p_n_actions(const Node&, DBusMessageIter* v) {
    Out{v}.i32(1);
}
// The same rows that GetSelectedChild counts through. It sends list messages to n.hwnd without
// checking the role and relies on offers() having been asked.
void p_n_selected(const Node& n, DBusMessageIter* v) {
    Out{v}.i32(static_cast<int>(selected_rows(n.hwnd).size()));
}

// GetAll sends an interface's properties in the order of these rows. The size has to match the
// rows, as for kMethods.
constexpr std::array<PropertyEntry, 15> kPropertyTable{{
    {kAccessible, "Name", "s", p_name},
    {kAccessible, "Description", "s", p_description},
    {kAccessible, "Parent", "(so)", p_parent},
    {kAccessible, "ChildCount", "i", p_child_count},
    {kAccessible, "Locale", "s", p_locale},
    {kAccessible, "AccessibleId", "s", p_empty},
    {kAccessible, "HelpText", "s", p_empty},
    {kApplication, "ToolkitName", "s", p_toolkit},
    {kApplication, "Version", "s", p_version},
    {kApplication, "AtspiVersion", "s", p_atspi_version},
    {kApplication, "Id", "i", p_id},
    {kText, "CharacterCount", "i", p_char_count},
    {kText, "CaretOffset", "i", p_caret},
    {kAction, "NActions", "i", p_n_actions},
    {kSelection, "NSelectedChildren", "i", p_n_selected},
}};

// Whether the object offers the interface at all.
bool offers(const Node& n, std::string_view interface) {
    // The gate for methods and for reading properties: the functions behind it count on the node
    // being of the right sort and do not check again. The Properties interface is not known here,
    // so answer() has to handle it before asking.
    if (interface == kAccessible) return true;
    if (interface == kApplication) return n.kind == Node::Kind::Root;
    if (interface == kComponent) return n.kind != Node::Kind::Root;
    if (interface == kText) return has_text(n);
    if (interface == kAction) return has_action(n);
    if (interface == kSelection) return has_selection(n);
    return false;
}

void append_property(const PropertyEntry& p, const Node& n, DBusMessageIter* it) {
    DBusMessageIter variant;
    dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, p.signature, &variant);
    p.get(n, &variant);
    dbus_message_iter_close_container(it, &variant);
}

// Arguments 0 and 1 are the interface and the property's name. The views point into call, which
// outlives them. The reply is made only once a row matches, so the way out with nullptr has
// nothing to release.
DBusMessage* get_property(DBusMessage* call, const Node& n) {
    std::string_view interface = string_arg(call, 0), name = string_arg(call, 1);
    for (const PropertyEntry& p : kPropertyTable) {
        if (interface != p.interface || name != p.name || !offers(n, interface)) continue;
        DBusMessage* reply = dbus_message_new_method_return(call);
        DBusMessageIter it;
        dbus_message_iter_init_append(reply, &it);
        append_property(p, n, &it);
        return reply;
    }
    return nullptr;
}

// An interface the object offers but that has no properties, such as Component, gets an empty
// dictionary; one it does not offer gets nullptr.
DBusMessage* get_all_properties(DBusMessage* call, const Node& n) {
    std::string_view interface = string_arg(call, 0);
    if (!offers(n, interface)) return nullptr;
    DBusMessage* reply = dbus_message_new_method_return(call);
    DBusMessageIter it, dict, entry;
    dbus_message_iter_init_append(reply, &it);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &dict);
    for (const PropertyEntry& p : kPropertyTable) {
        if (interface != p.interface) continue;
        // A dictionary entry takes its key first and then its one value, here the variant.
        dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        Out{&entry}.str(p.name);
        append_property(p, n, &entry);
        dbus_message_iter_close_container(&dict, &entry);
    }
    dbus_message_iter_close_container(&it, &dict);
    return reply;
}

// The registry hands the application its id; nothing else may be set.
DBusMessage* set_property(DBusMessage* call, const Node& n) {
    // Finding "Id" as argument 1 also proves that the message has two arguments, so the first
    // steps of the iterator below can't fail.
    if (n.kind != Node::Kind::Root || std::string_view(string_arg(call, 1)) != "Id") return nullptr;
    DBusMessageIter it, variant;
    dbus_message_iter_init(call, &it);
    dbus_message_iter_next(&it);
    dbus_message_iter_next(&it);
    // If the third argument is missing, the type here is the invalid one, and the call is refused
    // like one with a plain value instead of a variant.
    if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_VARIANT) return nullptr;
    dbus_message_iter_recurse(&it, &variant);
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_INT32) return nullptr;
    dbus_int32_t id = 0;
    dbus_message_iter_get_basic(&variant, &id);
    // Stored only after both type checks, so a refused call leaves the old id in place. The reply
    // carries no values.
    s_application_id = id;
    return dbus_message_new_method_return(call);
}

DBusMessage* properties(DBusMessage* call, const Node& n) {
    if (dbus_message_has_member(call, "Get")) return get_property(call, n);
    if (dbus_message_has_member(call, "GetAll")) return get_all_properties(call, n);
    if (dbus_message_has_member(call, "Set")) return set_property(call, n);
    return nullptr;
}

// Both names have to match, since a member name alone is not unique: GetAttributes belongs to
// Accessible and to Text, with different replies. The result points into the constant table and
// needs no release.
const MethodEntry* find_method(std::string_view interface, std::string_view member) {
    for (const MethodEntry& m : kMethods)
        if (interface == m.interface && member == m.member) return &m;
    return nullptr;
}

}   // namespace

// Answers one call on one object. The new reply belongs to the caller, who has to release it;
// nullptr means that nothing here answers the call. A call that names no interface is among those,
// though D-Bus lets callers leave it out.
DBusMessage* answer(DBusMessage* call, const Node& n) {
    const char* interface = dbus_message_get_interface(call);
    const char* member = dbus_message_get_member(call);
    if (interface == nullptr || member == nullptr) return nullptr;
    if (std::strcmp(interface, kProperties) == 0) return properties(call, n);
    if (!offers(n, interface)) return nullptr;
    const MethodEntry* m = find_method(interface, member);
    if (m == nullptr) return nullptr;
    // Made only after the checks, so that no path returns nullptr with a reply already allocated.
    DBusMessage* reply = dbus_message_new_method_return(call);
    DBusMessageIter it;
    dbus_message_iter_init_append(reply, &it);
    m->method(call, n, Out{&it});
    return reply;
}

}   // namespace win16::a11y
