// What the bridge tells listening screen readers when the layer reports a
// change: the focus moving, windows showing, going and becoming active, a
// list's rows being selected and its caret row moving, text typed into a
// field and its caret moving. Events carry states, references and offsets; of a password
// field's text only placeholders, as many as its characters.
#include <map>

#include "a11y/a11y.h"

namespace win16::a11y {

namespace {

// What was last told of each edit field, to tell what changed.
struct FieldState {
    int length = 0;
    int caret = 0;
};
std::map<HWND, FieldState>& known_fields() {
    static auto* known = new std::map<HWND, FieldState>;
    return *known;
}

void state_changed(const Node& n, const char* state, bool on) {
    emit(n, "Object", "StateChanged", state, on ? 1 : 0, 0);
}

bool is_top_level(HWND hwnd) {
    return IsWindow(hwnd) && GetParent(hwnd) == 0;
}

void on_shown(HWND hwnd) {
    Node n = Node::window(hwnd);
    if (is_top_level(hwnd)) {
        emit_child_event(Node::root(), "add", index_in_parent(n), n);
        emit(n, "Window", "Create", "", 0, 0);
    }
    // A control shown inside a window still hidden is not yet on the
    // screen.
    std::uint32_t states[2];
    states_of(n, states);
    state_changed(n, "visible", true);
    state_changed(n, "showing", (states[ATSPI_STATE_SHOWING / 32] >> (ATSPI_STATE_SHOWING % 32)) & 1);
}

void on_hidden(HWND hwnd) {
    Node n = Node::window(hwnd);
    state_changed(n, "showing", false);
    state_changed(n, "visible", false);
    if (is_top_level(hwnd)) emit_child_event(Node::root(), "remove", -1, n);
}

void on_destroyed(HWND hwnd) {
    known_fields().erase(hwnd);
    if (is_top_level(hwnd)) emit(Node::window(hwnd), "Window", "Destroy", "", 0, 0);
}

void on_activated(HWND hwnd, HWND previous) {
    if (is_top_level(previous)) {
        emit(Node::window(previous), "Window", "Deactivate", "", 0, 0);
        state_changed(Node::window(previous), "active", false);
    }
    if (is_top_level(hwnd)) {
        emit(Node::window(hwnd), "Window", "Activate", "", 0, 0);
        state_changed(Node::window(hwnd), "active", true);
    }
}

// The row of a list with the focus rectangle has the focus with the list:
// a reader follows the arrow keys from row to row.
void caret_row_focused(HWND list, bool on) {
    if (role_of(Node::window(list)) != ATSPI_ROLE_LIST) return;
    LRESULT row = SendMessage(list, LB_GETCARETINDEX, 0, 0);
    if (row >= 0 && row < SendMessage(list, LB_GETCOUNT, 0, 0))
        state_changed(Node::list_row(list, static_cast<int>(row)), "focused", on);
}

void on_focus(HWND hwnd, HWND previous) {
    if (IsWindow(previous)) {
        caret_row_focused(previous, false);
        state_changed(Node::window(previous), "focused", false);
    }
    if (IsWindow(hwnd)) {
        state_changed(Node::window(hwnd), "focused", true);
        caret_row_focused(hwnd, true);
    }
}

void on_list_caret(HWND list, int left) {
    if (GetFocus() != list) return;
    if (left >= 0 && left < SendMessage(list, LB_GETCOUNT, 0, 0))
        state_changed(Node::list_row(list, left), "focused", false);
    caret_row_focused(list, true);
}

void on_selection(HWND list, int row) {
    int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int r = row < 0 ? 0 : row; r < count && (row < 0 || r == row); ++r)
        state_changed(Node::list_row(list, r), "selected", SendMessage(list, LB_GETSEL, r, 0) > 0);
    emit(Node::window(list), "Object", "SelectionChanged", "", 0, 0);
}

// What a reader may hear of count characters at offset: the placeholders a
// password field shows; of a plain field the text itself, or nothing once
// it is gone.
std::string heard(const Node& n, int offset, int count, bool gone) {
    bool password = role_of(n) == ATSPI_ROLE_PASSWORD_TEXT;
    if (password) return latin1_to_utf8(std::string(count, placeholder(n.hwnd)));
    return gone ? std::string() : latin1_to_utf8(visible_text(n).substr(offset, count));
}

// Typing grows the text before the caret, deleting shrinks it at the
// caret.
void on_text(HWND edit, int caret) {
    FieldState& known = known_fields()[edit];
    Node n = Node::window(edit);
    int length = text_length(n);
    if (length > known.length) {
        int count = length - known.length, at = std::max(0, caret - count);
        emit_text_event(n, "insert", at, count, heard(n, at, count, false));
    } else if (length < known.length) {
        int count = known.length - length;
        emit_text_event(n, "delete", caret, count, heard(n, caret, count, true));
    }
    if (caret != known.caret) emit(n, "Object", "TextCaretMoved", "", caret, 0);
    known = FieldState{length, caret};
}

}   // namespace

// The caret as the field last told it; -1 when it has not.
int known_caret(HWND edit) {
    auto at = known_fields().find(edit);
    return at == known_fields().end() ? -1 : at->second.caret;
}

}   // namespace win16::a11y

namespace win16 {

void a11y_notify(A11yChange change, HWND hwnd, int detail) {
    using namespace a11y;
    if (!connected()) return;
    switch (change) {
        case A11yChange::Focus:
            return on_focus(hwnd, static_cast<HWND>(detail));
        case A11yChange::Shown:
            return on_shown(hwnd);
        case A11yChange::Hidden:
            return on_hidden(hwnd);
        case A11yChange::Destroyed:
            return on_destroyed(hwnd);
        case A11yChange::Activated:
            return on_activated(hwnd, static_cast<HWND>(detail));
        case A11yChange::Selection:
            return on_selection(hwnd, detail);
        case A11yChange::Text:
            return on_text(hwnd, detail);
        case A11yChange::ListCaret:
            return on_list_caret(hwnd, detail);
    }
}

}   // namespace win16
