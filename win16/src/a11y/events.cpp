// What the bridge tells listening screen readers when the layer reports a
// change: the focus moving, windows showing, going and becoming active, a
// list's rows being selected. Events carry states and references only,
// never the text of a field.
#include "a11y/a11y.h"

namespace win16::a11y {

namespace {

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
    state_changed(n, "visible", true);
    state_changed(n, "showing", true);
}

void on_hidden(HWND hwnd) {
    Node n = Node::window(hwnd);
    state_changed(n, "showing", false);
    state_changed(n, "visible", false);
    if (is_top_level(hwnd)) emit_child_event(Node::root(), "remove", -1, n);
}

void on_destroyed(HWND hwnd) {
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

void on_focus(HWND hwnd, HWND previous) {
    if (IsWindow(previous)) state_changed(Node::window(previous), "focused", false);
    if (IsWindow(hwnd)) state_changed(Node::window(hwnd), "focused", true);
}

void on_selection(HWND list, int row) {
    int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int r = row < 0 ? 0 : row; r < count && (row < 0 || r == row); ++r)
        state_changed(Node::list_row(list, r), "selected", SendMessage(list, LB_GETSEL, r, 0) > 0);
    emit(Node::window(list), "Object", "SelectionChanged", "", 0, 0);
}

}   // namespace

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
    }
}

}   // namespace win16
