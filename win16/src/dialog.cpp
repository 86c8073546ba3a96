// The dialog manager's keyboard handling: Tab and Shift+Tab walk the tab
// stops in creation order (a field they reach has its whole text selected,
// so that typing replaces it), Return gives the default command, Escape and
// a close request give IDCANCEL. Everything else is translated and
// dispatched as usual.
#include <algorithm>

#include "internal.h"

namespace win16 {

namespace {

bool is_tab_stop(Window* w) {
    return w != nullptr && w->visible && w->enabled && (w->style & WS_TABSTOP);
}

// The child of dlg that holds the focus or has it somewhere inside.
Window* focused_child(Window* dlg) {
    Window* f = window_from_handle(GetFocus());
    while (f != nullptr && f->parent != dlg->handle)
        f = window_from_handle(f->parent);
    return f;
}

Window* focus_in(Window* dlg) {
    Window* f = window_from_handle(GetFocus());
    return is_descendant(dlg, f) ? f : nullptr;
}

UINT dialog_code(Window* control, MSG* msg) {
    if (control == nullptr) return 0;
    return static_cast<UINT>(
        SendMessage(control->handle, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)));
}

// From wherever the focus is (a child without a tab stop counts by its
// place), the next or previous tab stop, wrapping round.
HWND next_tab_stop(Window* dlg, bool backwards) {
    const std::vector<HWND>& kids = dlg->children;
    int n = static_cast<int>(kids.size());
    if (n == 0) return 0;
    Window* current = focused_child(dlg);
    int at = -1;
    if (current != nullptr)
        at = static_cast<int>(std::find(kids.begin(), kids.end(), current->handle) - kids.begin());
    int step = backwards ? -1 : 1;
    int start = at >= 0 ? at : (backwards ? n : -1);
    for (int i = 1; i <= n; ++i) {
        int k = ((start + step * i) % n + n) % n;
        if (is_tab_stop(window_from_handle(kids[k]))) return kids[k];
    }
    return 0;
}

WORD default_id(Window* dlg, Window* focus, MSG* msg) {
    UINT code = dialog_code(focus, msg);
    if (focus != nullptr && focus->enabled && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
        return focus->id;
    LRESULT def = SendMessage(dlg->handle, DM_GETDEFID, 0, 0);
    if (HIWORD(def) == DC_HASDEFID) return LOWORD(def);
    return IDOK;
}

// Whether the focused control takes this key itself.
bool control_wants(Window* focus, MSG* msg, WPARAM key) {
    UINT code = dialog_code(focus, msg);
    if (code & DLGC_WANTALLKEYS) return true;
    return key == VK_TAB && (code & DLGC_WANTTAB);
}

bool is_dialog_key(WPARAM key) {
    return key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE;
}

WPARAM key_of_char(WPARAM ch) {
    switch (ch) {
        case 0x09:
            return VK_TAB;
        case 0x0D:
            return VK_RETURN;
        case 0x1B:
            return VK_ESCAPE;
        default:
            return 0;
    }
}

// As Windows does it: a control that answers DLGC_HASSETSEL (an edit
// field) gets its whole text selected when the keyboard moves the focus into
// it; a click or a program's SetFocus leaves its selection alone.
void tab_to(HWND next, MSG* msg) {
    if (dialog_code(window_from_handle(next), msg) & DLGC_HASSETSEL)
        SendMessage(next, EM_SETSEL, TRUE, MAKELPARAM(0, 0xFFFF));
    SetFocus(next);
}

bool handle_key_down(Window* dlg, MSG* msg) {
    WPARAM key = msg->wParam;
    if (!is_dialog_key(key)) return false;
    Window* focus = focus_in(dlg);
    if (control_wants(focus, msg, key)) return false;
    HWND d = dlg->handle;
    switch (key) {
        case VK_TAB:
            if (HWND next = next_tab_stop(dlg, GetKeyState(VK_SHIFT) < 0)) tab_to(next, msg);
            return true;
        case VK_RETURN:
            SendMessage(d, WM_COMMAND, default_id(dlg, focus, msg), 0);
            return true;
        case VK_ESCAPE:
            SendMessage(d, WM_COMMAND, IDCANCEL, 0);
            return true;
        default:
            return false;
    }
}

}   // namespace

}   // namespace win16

using namespace win16;

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
    Window* dlg = window_from_handle(dialog);
    if (dlg == nullptr || msg == nullptr) return FALSE;
    Window* target = window_from_handle(msg->hwnd);
    if (target == nullptr || (target != dlg && !is_descendant(dlg, target))) return FALSE;
    switch (msg->message) {
        case WM_KEYDOWN:
            if (handle_key_down(dlg, msg)) return TRUE;
            break;
        case WM_CHAR: {
            // The character of a key the dialog took never reaches the control.
            WPARAM key = key_of_char(msg->wParam);
            if (key != 0 && !control_wants(focus_in(dlg), msg, key)) return TRUE;
            break;
        }
        case WM_CLOSE:
            if (msg->hwnd == dialog) {
                SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
                return TRUE;
            }
            break;
        default:
            break;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}
