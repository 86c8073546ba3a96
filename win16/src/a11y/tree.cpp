// The accessible tree: the application, its visible top-level windows, their
// controls and the rows of list boxes, each with the role, name, states,
// relations and place on the screen that a screen reader expects. Read
// straight from the layer's windows at every question; nothing is cached.
#include <strings.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "a11y/a11y.h"

namespace win16::a11y {

namespace {

// Answers questions about nodes, where a node is the application root, a window handle, or a list
// box handle plus a row number. An object path is parsed into a node by node_from_path, and the
// queries then look the handle up again, so a window that has since gone gives an empty or null
// answer in most of them. Row queries lean on the range and class checks made during parsing.
// Window roles come from the class name and style bits, and the text, action and selection tests
// are derived from the role. The code keeps no state between calls; click is the one operation
// that acts on the program, by feeding it mouse input.
constexpr const char* kPathPrefix = "/org/a11y/atspi/accessible/";

// The words the program's button pictures show, by the name of the picture
// (the pressed and focused variants carry a digit after it).
struct PictureWord {
    const char* picture;
    const char* word;
};
constexpr std::array<PictureWord, 3> kPictureWords{{
    {"chg", "Change"},
    {"don", "Cancel"},
    {"hlp", "Help"},
}};

// Class names compare without regard to case. A null window or class gives false, so callers can
// pass the result of a failed lookup directly.
bool class_is(const Window* w, const char* name) {
    return w != nullptr && w->cls != nullptr && strcasecmp(w->cls->name.c_str(), name) == 0;
}

bool is_top(const Window* w) {
    return w != nullptr && w->parent == 0;
}

// The low four bits hold one type number, not separate flags, so they must be compared as a whole.
// A style of 0x5001000B gives 0x0B, which is BS_OWNERDRAW.
DWORD low_style(const Window* w) {
    return w->style & 0x0F;
}

bool is_owner_drawn(const Window* w) {
    return class_is(w, "BUTTON") && low_style(w) == BS_OWNERDRAW;
}

bool is_password(const Window* w) {
    return class_is(w, "EDIT") && (w->style & ES_PASSWORD) != 0;
}

bool is_label(const Window* w) {
    return class_is(w, "STATIC") && low_style(w) != SS_ICON;
}

// A top-level window without a caption that stands above the others with a
// dialog frame is a message box.
bool is_alert(const Window* w) {
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so both must be present: a
    // window with just a border has no caption. A window that is not a popup counts as captioned
    // whatever its bits say.
    bool caption = (w->style & WS_CAPTION) == WS_CAPTION || !(w->style & WS_POPUP);
    return !caption && (w->exstyle & WS_EX_TOPMOST) && (w->exstyle & WS_EX_DLGMODALFRAME);
}

std::string trimmed(const std::string& s) {
    // For "  Name\t", b is 2 and e is 5, so four characters are kept. Text that is all blanks has
    // no b and must return before the subtraction.
    std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// A window's own visible flag says nothing of its ancestors, so the walk goes up until a parent
// handle names no window; one hidden ancestor is enough to make the answer false.
bool showing(const Window* w) {
    for (; w != nullptr; w = window_from_handle(w->parent))
        if (!w->visible) return false;
    return true;
}

int row_count(HWND list) {
    LRESULT n = SendMessage(list, LB_GETCOUNT, 0, 0);
    // List box errors are negative; they count as an empty list so that loops and range checks
    // need no case of their own.
    return n < 0 ? 0 : static_cast<int>(n);
}

int row_height(Window* list) {
    // At least one pixel, so that a row never has an empty rectangle.
    return std::max(1, font_line_height(control_font(list)));
}

std::string row_text(HWND list, int row) {
    LRESULT n = SendMessage(list, LB_GETTEXTLEN, row, 0);
    if (n < 0) return {};
    // The length excludes the terminator that LB_GETTEXT writes, hence the extra byte; the resize
    // below takes it off again.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    SendMessage(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The label standing at a field's left, level with it: the nearest static
// text whose right edge is left of the field and whose middle lies within
// the field's height.
HWND label_of_field(const Window* field) {
    const Window* parent = window_from_handle(field->parent);
    if (parent == nullptr) return 0;
    HWND best = 0;
    int best_gap = 0;
    for (HWND c : parent->children) {
        const Window* l = window_from_handle(c);
        if (!is_label(l) || l->text.empty()) continue;
        int middle = (l->rect.top + l->rect.bottom) / 2;
        int gap = field->rect.left - l->rect.right;
        // The height test is half open. For a field with left 100, top 50 and bottom 70, a label
        // with right 90, top 52 and bottom 68 has gap 10 and middle 60 and qualifies; a middle of
        // 70 would not.
        if (gap < 0 || middle < field->rect.top || middle >= field->rect.bottom) continue;
        // On equal gaps the earlier child stays, since the comparison is strict.
        if (best == 0 || gap < best_gap) best = c, best_gap = gap;
    }
    return best;
}

// The field a label names: the one whose label it is.
HWND field_of_label(const Window* label) {
    const Window* parent = window_from_handle(label->parent);
    if (parent == nullptr) return 0;
    for (HWND c : parent->children) {
        const Window* f = window_from_handle(c);
        if (class_is(f, "EDIT") && label_of_field(f) == label->handle) return c;
    }
    return 0;
}

AtspiRole control_role(const Window* w) {
    if (class_is(w, "BUTTON")) return ATSPI_ROLE_PUSH_BUTTON;
    if (class_is(w, "STATIC")) return low_style(w) == SS_ICON ? ATSPI_ROLE_ICON : ATSPI_ROLE_LABEL;
    if (class_is(w, "EDIT")) return is_password(w) ? ATSPI_ROLE_PASSWORD_TEXT : ATSPI_ROLE_ENTRY;
    if (class_is(w, "LISTBOX")) return ATSPI_ROLE_LIST;
    return ATSPI_ROLE_PANEL;
}

// A field is named by its label, never by its contents, which are its value. An owner-drawn
// button's text describes pictures, so its name comes from picture_name instead.
std::string window_name(Window* w) {
    if (is_top(w)) return latin1_to_utf8(w->text);
    if (is_owner_drawn(w)) return picture_name(w->handle);
    if (class_is(w, "EDIT")) {
        const Window* label = window_from_handle(label_of_field(w));
        return label != nullptr ? latin1_to_utf8(trimmed(label->text)) : std::string();
    }
    return latin1_to_utf8(trimmed(w->text));
}

void set_state(std::uint32_t out[2], AtspiStateType s) {
    // The states form a 64-bit set in two words: state 37 is bit 5 of out[1]. Bits are only added,
    // so the caller must clear both words first, as states_of does.
    out[s / 32] |= 1u << (s % 32);
}

void window_states(Window* w, std::uint32_t out[2]) {
    if (w->enabled) {
        set_state(out, ATSPI_STATE_ENABLED);
        set_state(out, ATSPI_STATE_SENSITIVE);
    }
    if (w->visible) set_state(out, ATSPI_STATE_VISIBLE);
    if (showing(w)) set_state(out, ATSPI_STATE_SHOWING);
    if (GetFocus() == w->handle) set_state(out, ATSPI_STATE_FOCUSED);
    if (is_top(w)) {
        if (GetActiveWindow() == w->handle) set_state(out, ATSPI_STATE_ACTIVE);
        if (is_alert(w)) set_state(out, ATSPI_STATE_MODAL);
        // Top-level windows stop here; the states below belong to controls.
        return;
    }
    if (class_is(w, "BUTTON") || class_is(w, "EDIT") || class_is(w, "LISTBOX"))
        set_state(out, ATSPI_STATE_FOCUSABLE);
    if (class_is(w, "BUTTON") && (SendMessage(w->handle, BM_GETSTATE, 0, 0) & BST_PUSHED))
        set_state(out, ATSPI_STATE_PRESSED);
    if (class_is(w, "BUTTON") && low_style(w) == BS_DEFPUSHBUTTON) set_state(out, ATSPI_STATE_IS_DEFAULT);
    if (class_is(w, "EDIT")) {
        set_state(out, ATSPI_STATE_EDITABLE);
        set_state(out, ATSPI_STATE_SINGLE_LINE);
        set_state(out, ATSPI_STATE_SELECTABLE_TEXT);
    }
    if (class_is(w, "LISTBOX") && (w->style & LBS_MULTIPLESEL)) set_state(out, ATSPI_STATE_MULTISELECTABLE);
}

// The node must name a live list box, as node_from_path ensures: the window is used without a null
// check.
void row_states(const Node& n, std::uint32_t out[2]) {
    Window* list = window_from_handle(n.hwnd);
    set_state(out, ATSPI_STATE_SELECTABLE);
    set_state(out, ATSPI_STATE_FOCUSABLE);
    if (list->enabled) {
        set_state(out, ATSPI_STATE_ENABLED);
        set_state(out, ATSPI_STATE_SENSITIVE);
    }
    RECT r = screen_extents(n);
    RECT l = screen_extents(Node::window(n.hwnd));
    // A row cut off by the list's lower edge counts as hidden. With rows of 16 pixels starting at
    // 100, row 2 ends at 148 and is hidden if the list ends at 140.
    bool inside = r.bottom <= l.bottom;
    if (list->visible && inside) set_state(out, ATSPI_STATE_VISIBLE);
    if (showing(list) && inside) set_state(out, ATSPI_STATE_SHOWING);
    if (SendMessage(n.hwnd, LB_GETSEL, n.row, 0) > 0) set_state(out, ATSPI_STATE_SELECTED);
    // The focus belongs to the list window; the row reported as focused is the one with the list's
    // caret.
    if (GetFocus() == n.hwnd && SendMessage(n.hwnd, LB_GETCARETINDEX, 0, 0) == n.row)
        set_state(out, ATSPI_STATE_FOCUSED);
}

std::vector<Node> top_levels() {
    std::vector<Node> out;
    // The desktop is left out here and refused in node_from_path, so it is neither listed nor
    // reachable by path.
    for (Window* w : top_levels_in_z_order())
        if (w->handle != GetDesktopWindow()) out.push_back(Node::window(w->handle));
    return out;
}

}   // namespace

std::string object_path(const Node& n) {
    switch (n.kind) {
        case Node::Kind::Root:
            return std::string(kPathPrefix) + "root";
        case Node::Kind::Window:
            return kPathPrefix + std::to_string(n.hwnd);
        case Node::Kind::Row:
            // Row 2 of list 300 ends in "300_2". node_from_path reads this form back, so the two
            // must change together.
            return kPathPrefix + std::to_string(n.hwnd) + "_" + std::to_string(n.row);
        default:
            return "/org/a11y/atspi/null";
    }
}

Node node_from_path(const char* path) {
    std::size_t prefix = std::strlen(kPathPrefix);
    if (path == nullptr || std::strncmp(path, kPathPrefix, prefix) != 0) return {};
    const char* rest = path + prefix;
    if (std::strcmp(rest, "root") == 0) return Node::root();
    char* end = nullptr;
    unsigned long h = std::strtoul(rest, &end, 10);
    // Checked before the cast to a 16-bit handle; otherwise 65537 would wrap to 1 and name a
    // different window.
    if (end == rest || h == 0 || h > 0xFFFF) return {};
    Window* w = window_from_handle(static_cast<HWND>(h));
    if (w == nullptr || w->handle == GetDesktopWindow()) return {};
    if (*end == '\0') return Node::window(w->handle);
    if (*end != '_' || !class_is(w, "LISTBOX")) return {};
    const char* digits = end + 1;
    long row = std::strtol(digits, &end, 10);
    // The row is checked against the list's present count, so a path to a row since removed gives
    // the null node.
    if (end == digits || *end != '\0' || row < 0 || row >= row_count(w->handle)) return {};
    return Node::list_row(w->handle, static_cast<int>(row));
}

AtspiRole role_of(const Node& n) {
    if (n.kind == Node::Kind::Root) return ATSPI_ROLE_APPLICATION;
    if (n.kind == Node::Kind::Row) return ATSPI_ROLE_LIST_ITEM;
    Window* w = window_from_handle(n.hwnd);
    if (w == nullptr) return ATSPI_ROLE_INVALID;
    if (is_top(w)) return is_alert(w) ? ATSPI_ROLE_ALERT : ATSPI_ROLE_FRAME;
    return control_role(w);
}

std::string name_of(const Node& n) {
    if (n.kind == Node::Kind::Root) {
        const char* name = program_invocation_short_name;
        return name != nullptr ? name : "";
    }
    if (n.kind == Node::Kind::Row) return latin1_to_utf8(row_text(n.hwnd, n.row));
    Window* w = window_from_handle(n.hwnd);
    return w != nullptr ? window_name(w) : std::string();
}

// An alert's lines, one per line: what the box says. Another top-level
// window's: the keys that reach its controls.
std::string description_of(const Node& n) {
    Window* w = n.kind == Node::Kind::Window ? window_from_handle(n.hwnd) : nullptr;
    if (w == nullptr || !is_top(w)) return {};
    if (!is_alert(w)) return keys_description(w->handle);
    std::string lines;
    for (HWND c : w->children) {
        const Window* l = window_from_handle(c);
        if (!is_label(l)) continue;
        if (!lines.empty()) lines += '\n';
        lines += latin1_to_utf8(l->text);
    }
    return lines;
}

std::vector<Node> children_of(const Node& n) {
    if (n.kind == Node::Kind::Root) return top_levels();
    std::vector<Node> out;
    Window* w = n.kind == Node::Kind::Window ? window_from_handle(n.hwnd) : nullptr;
    if (w == nullptr) return out;
    // A list box's children are its rows, not child windows.
    if (class_is(w, "LISTBOX")) {
        for (int r = 0, count = row_count(n.hwnd); r < count; ++r)
            out.push_back(Node::list_row(n.hwnd, r));
        return out;
    }
    for (HWND c : w->children)
        out.push_back(Node::window(c));
    return out;
}

Node parent_of(const Node& n) {
    if (n.kind == Node::Kind::Row) return Node::window(n.hwnd);
    Window* w = n.kind == Node::Kind::Window ? window_from_handle(n.hwnd) : nullptr;
    if (w == nullptr) return {};
    return w->parent != 0 ? Node::window(w->parent) : Node::root();
}

int index_in_parent(const Node& n) {
    if (n.kind == Node::Kind::Row) return n.row;
    if (n.kind != Node::Kind::Window) return -1;
    // The position comes from the same list children_of gives, so index and child order match. For
    // top-level windows that is the z-order, so the index can change as windows are raised.
    std::vector<Node> siblings = children_of(parent_of(n));
    auto at = std::find(siblings.begin(), siblings.end(), n);
    return at == siblings.end() ? -1 : static_cast<int>(at - siblings.begin());
}

void states_of(const Node& n, std::uint32_t out[2]) {
    out[0] = out[1] = 0;
    if (n.kind == Node::Kind::Root) return;
    if (n.kind == Node::Kind::Row) return row_states(n, out);
    if (Window* w = window_from_handle(n.hwnd)) window_states(w, out);
}

std::vector<Relation> relations_of(const Node& n) {
    Window* w = n.kind == Node::Kind::Window ? window_from_handle(n.hwnd) : nullptr;
    if (w == nullptr) return {};
    if (class_is(w, "EDIT")) {
        if (HWND label = label_of_field(w)) return {{ATSPI_RELATION_LABELLED_BY, Node::window(label)}};
    } else if (is_label(w)) {
        if (HWND field = field_of_label(w)) return {{ATSPI_RELATION_LABEL_FOR, Node::window(field)}};
    }
    return {};
}

RECT screen_extents(const Node& n) {
    RECT r{};
    if (n.kind == Node::Kind::Window) {
        GetWindowRect(n.hwnd, &r);
    } else if (n.kind == Node::Kind::Row) {
        Window* list = window_from_handle(n.hwnd);
        POINT origin = client_origin_on_screen(list);
        int h = row_height(list);
        // Rows are stacked from the client origin, row 0 at the top: with origin.y 100 and height
        // 16, row 2 spans 132 to 148.
        r = RECT{origin.x, origin.y + n.row * h, origin.x + (list->client.right - list->client.left),
                 origin.y + (n.row + 1) * h};
    }
    return r;
}

bool has_text(const Node& n) {
    AtspiRole role = role_of(n);
    return role == ATSPI_ROLE_PASSWORD_TEXT || role == ATSPI_ROLE_ENTRY || role == ATSPI_ROLE_LABEL;
}

bool has_action(const Node& n) {
    AtspiRole role = role_of(n);
    return role == ATSPI_ROLE_PUSH_BUTTON || role == ATSPI_ROLE_LIST_ITEM;
}

bool has_selection(const Node& n) {
    return role_of(n) == ATSPI_ROLE_LIST;
}

char placeholder(HWND edit) {
    char shown = static_cast<char>(SendMessage(edit, EM_GETPASSWORDCHAR, 0, 0));
    return shown != 0 ? shown : '*';
}

// A password field shows a placeholder per character: so does this, and
// the field's own text is never read.
std::string visible_text(const Node& n) {
    Window* w = window_from_handle(n.hwnd);
    if (w == nullptr || n.kind != Node::Kind::Window) return {};
    // Returned as stored, one byte per character, not as UTF-8, so that offsets agree with
    // text_length.
    if (!class_is(w, "EDIT")) return w->text;
    int length = text_length(n);
    if (is_password(w)) return std::string(static_cast<std::size_t>(length), placeholder(n.hwnd));
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    GetWindowText(n.hwnd, text.data(), static_cast<int>(text.size()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

int text_length(const Node& n) {
    Window* w = n.kind == Node::Kind::Window ? window_from_handle(n.hwnd) : nullptr;
    if (w == nullptr) return 0;
    if (class_is(w, "EDIT")) return std::max(0, GetWindowTextLength(n.hwnd));
    return static_cast<int>(w->text.size());
}

TextSelection text_selection(const Node& n) {
    Window* w = n.kind == Node::Kind::Window ? window_from_handle(n.hwnd) : nullptr;
    if (!class_is(w, "EDIT")) return {};
    // EM_GETSEL packs both ends in one value: 0x00050002 means start 2 and end 5.
    LRESULT sel = SendMessage(n.hwnd, EM_GETSEL, 0, 0);
    TextSelection s;
    s.start = LOWORD(sel);
    s.end = HIWORD(sel);
    int caret = known_caret(n.hwnd);
    // The message does not tell which end the caret is at. It is put at the start only if
    // known_caret says so, and otherwise at the end.
    s.caret = caret == s.start ? s.start : s.end;
    return s;
}

// True means the mouse input was sent, not that the program acted on it. For a row, the window
// tested and hit is its list.
bool click(const Node& n) {
    Window* w = window_from_handle(n.hwnd);
    if (w == nullptr || !showing(w) || !w->enabled) return false;
    RECT r = screen_extents(n);
    POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    Window* capture = window_from_handle(GetCapture());
    // While a window holds the mouse capture, only that window or one inside it may be clicked.
    if (capture != nullptr && capture != w && !is_descendant(capture, w)) return false;
    // Without a capture, the click would land on whatever window is on top at that point, so a
    // covered target is refused.
    if (capture == nullptr && window_at_screen_point(middle) != n.hwnd) return false;
    // The order matters: the pointer arrives first, then the button goes down and up at the same
    // point.
    input_mouse_move(middle);
    input_mouse_button(middle, true);
    input_mouse_button(middle, false);
    return true;
}

// A picture face starts with the handle of the picture shown unpressed.
std::string picture_name(HWND button) {
    char face[64] = {};
    GetWindowText(button, face, sizeof face);
    char* end = nullptr;
    long number = std::strtol(face, &end, 10);
    if (end == face || number == 0) return {};
    // Narrowing to WORD restores a handle written as a negative number: -32000 becomes 33536.
    const GdiObject* picture = gdi_object(static_cast<HGDIOBJ>(static_cast<WORD>(number)));
    if (picture == nullptr || picture->kind != GdiKind::Bitmap || picture->resource_name.empty()) return {};
    std::string name = picture->resource_name;
    // "chg2" is cut to "chg" and gives "Change"; a name that is not in the table is returned
    // without its digits.
    while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back())))
        name.pop_back();
    for (const PictureWord& p : kPictureWords)
        if (strcasecmp(p.picture, name.c_str()) == 0) return p.word;
    return name;
}

}   // namespace win16::a11y
