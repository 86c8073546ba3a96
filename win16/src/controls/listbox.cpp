// The "LISTBOX" class: rows of text one font line high from the top, no
// scroll bar. With LBS_MULTIPLESEL a click or Space toggles a row and Up,
// Down, Home and End move the caret row (the one with the focus rectangle);
// otherwise one row at most is selected, and they select the row they reach.
// Left out: Page Up and Page Down, and finding a row by typing its first
// letter.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "internal.h"

namespace win16 {

namespace {

constexpr int kTextIndent = 2;   // pixels left of a row's text

struct Row {
    std::string text;
    bool selected = false;
};

struct ListState {
    std::vector<Row> rows;   // in display order
    // An index into rows that stays 0 while the list is empty, so it has to pass is_row before it
    // is used to reach a row.
    int caret = 0;           // the row with the focus rectangle
    bool focused = false;    // has the keyboard focus
};

bool multiple(const Window* w) {
    return (w->style & LBS_MULTIPLESEL) != 0;
}
int row_count(const ListState& s) {
    return static_cast<int>(s.rows.size());
}
bool is_row(const ListState& s, int row) {
    return row >= 0 && row < row_count(s);
}
int row_height(Window* w) {
    // At least 1, because a click divides by this height and the paint loop relies on it to move
    // down the client area.
    return std::max(1, font_line_height(control_font(w)));
}

// The parent hears of a change only if the list has LBS_NOTIFY. The message carries the list's
// handle in the low word of lParam and LBN_SELCHANGE in the high word.
void notify_selchange(Window* w) {
    if ((w->style & LBS_NOTIFY) != 0)
        SendMessage(w->parent, WM_COMMAND, w->id, MAKELPARAM(w->handle, LBN_SELCHANGE));
}

void redraw(Window* w) {
    InvalidateRect(w->handle, nullptr, TRUE);
}

// ---------------------------------------------------------------------------
// Rows

bool text_before(const std::string& a, const char* b) {
    // Ignores case, and a text that is the start of a longer one comes first: "Bob" is before
    // "bobby". Equal texts are not before each other. The casts matter because tolower is
    // undefined for negative char values other than EOF.
    return std::lexicographical_compare(a.begin(), a.end(), b, b + std::strlen(b), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

LRESULT add_string(Window* w, ListState& s, LPARAM lParam) {
    const char* text = reinterpret_cast<const char*>(lParam);
    if (text == nullptr) text = "";
    auto at = s.rows.end();
    // A sorted list takes the new row in front of the first row that does not come before it. With
    // "apple" and "Bob" present, "bob" gets index 1, ahead of its equal.
    if ((w->style & LBS_SORT) != 0)
        at = std::find_if(s.rows.begin(), s.rows.end(), [&](const Row& r) { return !text_before(r.text, text); });
    // Inserting may reallocate the vector, so the index returned below must come from the iterator
    // that insert gives back.
    at = s.rows.insert(at, Row{text, false});
    redraw(w);
    return at - s.rows.begin();
}

// LB_SETSEL: the row number is a signed 16-bit value; -1 means every row.
LRESULT set_sel(Window* w, ListState& s, bool on, LPARAM lParam) {
    int row = static_cast<short>(LOWORD(lParam));
    if (row == -1) {
        for (Row& r : s.rows)
            r.selected = on;
    } else if (!is_row(s, row)) {
        return LB_ERR;
    } else {
        // Only switching a row on clears the others; switching one off leaves them as they are.
        if (on && !multiple(w))
            for (Row& r : s.rows)
                r.selected = false;
        s.rows[row].selected = on;
    }
    redraw(w);
    // Reports -1 when every row was set. Unlike choose, this path sends the parent no
    // LBN_SELCHANGE, and the caret stays where it was.
    a11y_notify(A11yChange::Selection, w->handle, row);
    return 0;
}

LRESULT get_text(const ListState& s, WPARAM row, LPARAM lParam) {
    char* out = reinterpret_cast<char*>(lParam);
    if (!is_row(s, row) || out == nullptr) return LB_ERR;
    const std::string& text = s.rows[row].text;
    // The terminating zero is copied but not counted: "abc" writes 4 bytes and returns 3. The
    // message carries no buffer size, so the caller needs room for LB_GETTEXTLEN plus one.
    std::memcpy(out, text.c_str(), text.size() + 1);
    return static_cast<LRESULT>(text.size());
}

// Moves the focus rectangle; a screen reader hears of it.
void set_caret_row(Window* w, ListState& s, int row) {
    if (row == s.caret) return;
    int left = s.caret;
    s.caret = row;
    redraw(w);
    a11y_notify(A11yChange::ListCaret, w->handle, left);
}

LRESULT set_caret(Window* w, ListState& s, WPARAM row) {
    if (!is_row(s, row)) return LB_ERR;
    set_caret_row(w, s, row);
    return 0;
}

// The user picks a row: it toggles in a multiple-selection list and becomes
// the only selected row in another.
void choose(Window* w, ListState& s, int row) {
    set_caret_row(w, s, row);
    if (multiple(w)) {
        s.rows[row].selected = !s.rows[row].selected;
    } else {
        for (Row& r : s.rows)
            r.selected = false;
        s.rows[row].selected = true;
    }
    redraw(w);
    a11y_notify(A11yChange::Selection, w->handle, row);
    notify_selchange(w);
}

// ---------------------------------------------------------------------------
// Input

void listbox_on_lbutton_down(Window* w, ListState& s, LPARAM lParam) {
    if (GetFocus() != w->handle) SetFocus(w->handle);
    int y = static_cast<short>(HIWORD(lParam));
    // Division truncates toward zero, so a y of -5 would otherwise land on row 0.
    if (y < 0) return;
    // With 16-pixel rows, y = 35 gives row 2. A click below the last row takes the focus but
    // selects nothing.
    int row = y / row_height(w);
    if (is_row(s, row)) choose(w, s, row);
}

void move_caret(Window* w, ListState& s, int row) {
    if (s.rows.empty()) return;
    row = std::clamp(row, 0, row_count(s) - 1);
    if (row == s.caret) return;
    if (multiple(w)) {
        set_caret_row(w, s, row);
    } else {
        choose(w, s, row);
    }
}

void listbox_on_key_down(Window* w, ListState& s, WPARAM vk) {
    switch (vk) {
        case VK_UP:
            return move_caret(w, s, s.caret - 1);
        case VK_DOWN:
            return move_caret(w, s, s.caret + 1);
        case VK_HOME:
            return move_caret(w, s, 0);
        case VK_END:
            return move_caret(w, s, row_count(s) - 1);
        case VK_SPACE:
            if (multiple(w) && is_row(s, s.caret)) choose(w, s, s.caret);
            return;
        default:
            return;
    }
}

// ---------------------------------------------------------------------------
// Painting

void listbox_on_paint(Window* w, ListState& s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(w->handle, &ps);
    RECT client;
    GetClientRect(w->handle, &client);
    FillRect(hdc, &client, control_color(w, hdc, CTLCOLOR_LISTBOX));
    if (w->font != 0) SelectObject(hdc, w->font);
    COLORREF normal = SetTextColor(hdc, 0);
    SetBkMode(hdc, TRANSPARENT);
    int height = row_height(w);
    for (int i = 0; i < row_count(s) && i * height < client.bottom; ++i) {
        const Row& row = s.rows[i];
        RECT r{0, i * height, client.right, (i + 1) * height};
        if (row.selected) FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(hdc, row.selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : normal);
        TextOut(hdc, kTextIndent, r.top, row.text.c_str(), static_cast<int>(row.text.size()));
        if (s.focused && i == s.caret) DrawFocusRect(hdc, &r);
    }
    // An empty list shows that it has the focus where its first row would be.
    if (s.focused && s.rows.empty()) {
        RECT r{0, 0, client.right, height};
        DrawFocusRect(hdc, &r);
    }
    EndPaint(w->handle, &ps);
}

LRESULT listbox_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = window_from_handle(hwnd);
    auto* s = control_state<ListState>(w, message);
    if (s == nullptr) return DefWindowProc(hwnd, message, wParam, lParam);

    switch (message) {
        case WM_CREATE:
            return 0;
        case WM_PAINT:
            listbox_on_paint(w, *s);
            return 0;
        case WM_ERASEBKGND:
            return 1;   // the paint fills the whole list
        case WM_GETDLGCODE:
            // Neither DLGC_WANTTAB nor DLGC_WANTALLKEYS is claimed, so in a dialog IsDialogMessage
            // keeps Tab, Return and Escape for itself.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            s->focused = message == WM_SETFOCUS;
            redraw(w);
            return 0;
        case WM_LBUTTONDOWN:
            listbox_on_lbutton_down(w, *s, lParam);
            return 0;
        case WM_KEYDOWN:
            listbox_on_key_down(w, *s, wParam);
            return 0;
        case LB_ADDSTRING:
            return add_string(w, *s, lParam);
        case LB_RESETCONTENT:
            s->rows.clear();
            s->caret = 0;
            redraw(w);
            return 0;
        case LB_SETSEL:
            return set_sel(w, *s, wParam != 0, lParam);
        case LB_GETSEL:
            return is_row(*s, wParam) ? (s->rows[wParam].selected ? 1 : 0) : LB_ERR;
        case LB_GETCURSEL:
            return is_row(*s, s->caret) ? s->caret : LB_ERR;
        case LB_GETCOUNT:
            return row_count(*s);
        case LB_GETTEXT:
            return get_text(*s, wParam, lParam);
        case LB_GETTEXTLEN:
            return is_row(*s, wParam) ? static_cast<LRESULT>(s->rows[wParam].text.size()) : LB_ERR;
        case LB_GETSELCOUNT:
            return std::count_if(s->rows.begin(), s->rows.end(), [](const Row& r) { return r.selected; });
        case LB_SETCARETINDEX:
            return set_caret(w, *s, wParam);
        case LB_GETCARETINDEX:
            return s->caret;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}   // namespace

void register_listbox_class() {
    register_control_class("LISTBOX", listbox_proc, IDC_ARROW);
}

}   // namespace win16
