// The "EDIT" class: a single-line, left-aligned field with a selection (an
// anchor and a caret) that the keys, the mouse and EM_SETSEL move, the
// desktop's clipboard, and the X desktops' middle click that pastes the
// primary selection. Its text lives only in a fixed buffer that is wiped
// whenever the text is replaced and when the field goes away, because the
// program's fields hold passwords. A password field shows one placeholder
// per character and lets nothing be copied or cut out. What the field
// cannot take (a character outside printable Latin-1, a control, more than
// fits) is refused with MessageBeep, never dropped without a sign.
#include <string.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "charset.h"
#include "internal.h"

namespace win16 {

namespace {

constexpr int kMaxText = 255;
constexpr int kMargin = 2;   // blank pixels between the client edge and the text, both sides
using TextBuffer = std::array<char, kMaxText + 1>;

struct EditState {
    TextBuffer text{};        // the field's text, NUL-terminated
    int length = 0;           // characters in text
    int limit = kMaxText;     // EM_LIMITTEXT
    int anchor = 0;           // the end of the selection that stays put
    int caret = 0;            // the caret: the moving end of the selection
    int scroll = 0;           // ES_AUTOHSCROLL: pixels of text scrolled out at the left
    char password_char = 0;   // the placeholder shown for each character, 0 for plain text
    bool focused = false;     // has the keyboard focus: caret and selection shown
    bool dragging = false;    // the left button went down here; the mouse is captured
};

void wipe(TextBuffer& b) {
    explicit_bzero(b.data(), b.size());
}

int sel_low(const EditState& s) {
    return std::min(s.anchor, s.caret);
}
int sel_high(const EditState& s) {
    return std::max(s.anchor, s.caret);
}
bool has_selection(const EditState& s) {
    return s.anchor != s.caret;
}
bool is_password(const EditState& s) {
    return s.password_char != 0;
}
bool auto_scrolls(const Window* w) {
    return (w->style & ES_AUTOHSCROLL) != 0;
}

int text_room(Window* w) {
    RECT client;
    GetClientRect(w->handle, &client);
    return client.right - 2 * kMargin;
}

// Width of the first count characters as the field shows them: the text
// itself, or as many placeholders.
int shown_width(Window* w, const EditState& s, const char* text, int count) {
    if (!is_password(s)) return font_text_width(control_font(w), text, count);
    TextBuffer mask;
    std::fill(mask.begin(), mask.end(), s.password_char);
    return font_text_width(control_font(w), mask.data(), count);
}

void notify(Window* w, WORD code) {
    SendMessage(w->parent, WM_COMMAND, w->id, MAKELPARAM(w->handle, code));
}

// More than the field can hold: the parent hears of it and the user hears
// the bell.
void refuse_as_full(Window* w) {
    notify(w, EN_MAXTEXT);
    MessageBeep(0);
}

void keep_caret_visible(Window* w, EditState& s) {
    if (!auto_scrolls(w)) return;
    int x = shown_width(w, s, s.text.data(), s.caret);
    int room = text_room(w);
    if (x - s.scroll > room) s.scroll = x - room;
    if (x < s.scroll) s.scroll = x;
}

void place_caret(Window* w, EditState& s, int anchor, int caret) {
    s.anchor = std::clamp(anchor, 0, s.length);
    s.caret = std::clamp(caret, 0, s.length);
    keep_caret_visible(w, s);
    InvalidateRect(w->handle, nullptr, TRUE);
    a11y_notify(A11yChange::Text, w->handle, s.caret);
}

// A caret key: with Shift the anchor stays and the selection grows or
// shrinks; without, the selection goes and the caret lands at to.
void move_caret(Window* w, EditState& s, int to, bool extend) {
    place_caret(w, s, extend ? s.anchor : to, to);
}

// ---------------------------------------------------------------------------
// Changing the text

// Builds the text with the selection replaced by n characters of insert.
int compose(const EditState& s, const char* insert, int n, TextBuffer& out) {
    int lo = sel_low(s), hi = sel_high(s);
    std::memcpy(out.data(), s.text.data(), lo);
    std::memcpy(out.data() + lo, insert, n);
    std::memcpy(out.data() + lo + n, s.text.data() + hi, s.length - hi);
    int length = s.length - (hi - lo) + n;
    out[length] = 0;
    return length;
}

// Without ES_AUTOHSCROLL what is shown must fit between the margins.
bool fits(Window* w, const EditState& s, const TextBuffer& candidate, int length) {
    return auto_scrolls(w) || shown_width(w, s, candidate.data(), length) <= text_room(w);
}

// Replaces the selection by as many of the n characters of insert as the
// limit and the width allow, and returns how many that was. When not one
// fits (and there were some to insert), nothing changes.
int replace_selection(Window* w, EditState& s, const char* insert, int n) {
    int lo = sel_low(s), hi = sel_high(s);
    int take = std::clamp(s.limit - (s.length - (hi - lo)), 0, n);
    TextBuffer candidate;
    int length = compose(s, insert, take, candidate);
    while (take > 0 && !fits(w, s, candidate, length))
        length = compose(s, insert, --take, candidate);
    bool changed = n > 0 ? take > 0 : lo != hi;
    if (changed) {
        wipe(s.text);
        s.text = candidate;
        s.length = length;
        place_caret(w, s, lo + take, lo + take);
        notify(w, EN_CHANGE);
    }
    wipe(candidate);
    return take;
}

// Typing and pasting: what does not fit is refused aloud.
void insert_or_refuse(Window* w, EditState& s, const char* insert, int n, bool more_waiting) {
    if (replace_selection(w, s, insert, n) < n || more_waiting) refuse_as_full(w);
}

void set_text(Window* w, EditState& s, LPCSTR text) {
    wipe(s.text);
    s.length = text != nullptr ? static_cast<int>(strnlen(text, kMaxText)) : 0;
    if (s.length > 0) std::memcpy(s.text.data(), text, s.length);
    s.scroll = 0;
    place_caret(w, s, 0, 0);
    notify(w, EN_CHANGE);
}

// Backspace and Delete take the selection, else one character.
void delete_back(Window* w, EditState& s) {
    if (!has_selection(s)) {
        if (s.caret == 0) return;
        s.anchor = s.caret - 1;
    }
    replace_selection(w, s, "", 0);
}

void delete_forward(Window* w, EditState& s) {
    if (!has_selection(s)) {
        if (s.caret == s.length) return;
        s.anchor = s.caret + 1;
    }
    replace_selection(w, s, "", 0);
}

// EM_REPLACESEL: the program's own text, as much as fits, without the bell.
void replace_from_program(Window* w, EditState& s, LPCSTR text) {
    int n = text != nullptr ? static_cast<int>(strnlen(text, kMaxText)) : 0;
    if (replace_selection(w, s, text != nullptr ? text : "", n) < n) notify(w, EN_MAXTEXT);
}

// ---------------------------------------------------------------------------
// The desktop's clipboard. A password field gives nothing out of it.

void copy(EditState& s) {
    if (is_password(s) || !has_selection(s)) return;
    write_clipboard_latin1(s.text.data() + sel_low(s), sel_high(s) - sel_low(s));
}

void cut(Window* w, EditState& s) {
    if (is_password(s) || !has_selection(s)) return;
    copy(s);
    replace_selection(w, s, "", 0);
}

// The clipboard's (or the primary selection's) first line, in Latin-1,
// replaces the selection; a text with a character Latin-1 cannot hold is
// refused whole, since a password with characters left out would be
// another password, and so is one its owner did not hand over.
void paste(Window* w, EditState& s, Selection which) {
    TextBuffer pasted;
    int n = 0;
    ClipboardText got = read_clipboard_latin1(which, pasted.data(), kMaxText, n);
    if (got == ClipboardText::Unstorable || got == ClipboardText::Failed)
        MessageBeep(0);
    else if (got != ClipboardText::None && (n > 0 || got == ClipboardText::Longer))
        insert_or_refuse(w, s, pasted.data(), n, got == ClipboardText::Longer);
    wipe(pasted);
}

// ---------------------------------------------------------------------------
// Keys and characters

bool ctrl_down() {
    return GetKeyState(VK_CONTROL) < 0;
}
bool shift_down() {
    return GetKeyState(VK_SHIFT) < 0;
}

// Left and Right without Shift first give up a selection at its own end.
void edit_on_arrow(Window* w, EditState& s, int step) {
    if (shift_down()) return move_caret(w, s, s.caret + step, true);
    int to = !has_selection(s) ? s.caret + step : step < 0 ? sel_low(s) : sel_high(s);
    move_caret(w, s, to, false);
}

// Ctrl+C, Ctrl+X, Ctrl+V, and the older Ctrl+Insert and Shift+Insert
// (Shift+Delete is with Delete).
void edit_on_clipboard_key(Window* w, EditState& s, WPARAM vk) {
    bool ctrl = ctrl_down();
    if (vk == VK_INSERT && ctrl) return copy(s);
    if (vk == VK_INSERT && shift_down()) return paste(w, s, Selection::Clipboard);
    if (!ctrl) return;
    if (vk == 'C') copy(s);
    if (vk == 'X') cut(w, s);
    if (vk == 'V') paste(w, s, Selection::Clipboard);
}

void edit_on_key_down(Window* w, EditState& s, WPARAM vk) {
    switch (vk) {
        case VK_LEFT:
            return edit_on_arrow(w, s, -1);
        case VK_RIGHT:
            return edit_on_arrow(w, s, +1);
        case VK_HOME:
            return move_caret(w, s, 0, shift_down());
        case VK_END:
            return move_caret(w, s, s.length, shift_down());
        case VK_DELETE:
            return shift_down() ? cut(w, s) : delete_forward(w, s);
        case VK_INSERT:
        case 'C':
        case 'X':
        case 'V':
            return edit_on_clipboard_key(w, s, vk);
        default:
            return;
    }
}

// Backspace edits; any other control, and a character outside printable
// Latin-1, is refused with the bell.
void edit_on_char(Window* w, EditState& s, WPARAM ch) {
    if (ch == VK_BACK) return delete_back(w, s);
    if (!is_printable_latin1(ch)) return MessageBeep(0);
    char c = static_cast<char>(ch);
    insert_or_refuse(w, s, &c, 1, false);
}

// ---------------------------------------------------------------------------
// The mouse: a press puts the caret at the nearest boundary (Shift keeps the
// anchor), a drag moves the caret with the pointer, a double click selects
// the whole text.

int boundary_at(Window* w, const EditState& s, int x) {
    int target = x - kMargin + s.scroll;
    int best = 0, best_distance = -1;
    for (int i = 0; i <= s.length; ++i) {
        int distance = std::abs(shown_width(w, s, s.text.data(), i) - target);
        if (best_distance < 0 || distance < best_distance) best = i, best_distance = distance;
    }
    return best;
}

int pointer_x(LPARAM lParam) {
    return static_cast<short>(LOWORD(lParam));
}

void edit_on_lbutton_down(Window* w, EditState& s, WPARAM keys, LPARAM lParam) {
    if (GetFocus() != w->handle) SetFocus(w->handle);
    move_caret(w, s, boundary_at(w, s, pointer_x(lParam)), (keys & MK_SHIFT) != 0);
    SetCapture(w->handle);
    s.dragging = true;
}

void edit_on_mouse_move(Window* w, EditState& s, LPARAM lParam) {
    if (s.dragging && GetCapture() == w->handle) move_caret(w, s, boundary_at(w, s, pointer_x(lParam)), true);
}

void end_drag(Window* w, EditState& s) {
    if (!s.dragging) return;
    s.dragging = false;
    if (GetCapture() == w->handle) ReleaseCapture();
}

// The X desktops' middle click: the caret goes where the pointer is, with
// no selection, and the primary selection (what the user last selected
// anywhere) is pasted there. Windows has nothing of the kind.
void edit_on_middle_button_down(Window* w, EditState& s, LPARAM lParam) {
    if (GetFocus() != w->handle) SetFocus(w->handle);
    move_caret(w, s, boundary_at(w, s, pointer_x(lParam)), false);
    paste(w, s, Selection::Primary);
}

void edit_on_double_click(Window* w, EditState& s) {
    if (GetFocus() != w->handle) SetFocus(w->handle);
    place_caret(w, s, 0, s.length);
}

// ---------------------------------------------------------------------------
// Messages from the program

// Win16's EM_SETSEL: the start in the low word, the end in the high word;
// an end of -1 (or past the text) reaches the end, a start of -1 takes the
// selection away and leaves the caret. The caret goes to the end given.
LRESULT set_sel(Window* w, EditState& s, LPARAM lParam) {
    WORD start = LOWORD(lParam), end = HIWORD(lParam);
    if (start == 0xFFFF)
        place_caret(w, s, s.caret, s.caret);
    else
        place_caret(w, s, start, end);
    return TRUE;
}

LRESULT get_text(const EditState& s, WPARAM max_count, LPARAM lParam) {
    auto* out = reinterpret_cast<char*>(lParam);
    if (out == nullptr || max_count == 0) return 0;
    int n = std::min<int>(s.length, max_count - 1);
    std::memcpy(out, s.text.data(), n);
    out[n] = 0;
    return n;
}

// ---------------------------------------------------------------------------
// Painting

void fill_with(HDC hdc, const RECT& r, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
}

void draw_part(HDC hdc, int x, int y, const char* shown, int from, int to, int x_from) {
    if (to > from) TextOut(hdc, x + x_from, y, shown + from, to - from);
}

// The selection, placeholders and all, in the highlight colours: drawn only
// while the field has the focus.
void paint_text(Window* w, EditState& s, HDC hdc, const RECT& client, COLORREF text_color) {
    TextBuffer mask;
    if (is_password(s)) std::fill(mask.begin(), mask.end(), s.password_char);
    const char* shown = is_password(s) ? mask.data() : s.text.data();
    int line = font_line_height(control_font(w));
    int x = kMargin - s.scroll, y = (client.bottom - line) / 2;
    int lo = s.focused ? sel_low(s) : 0, hi = s.focused ? sel_high(s) : 0;
    int x_lo = shown_width(w, s, s.text.data(), lo), x_hi = shown_width(w, s, s.text.data(), hi);

    draw_part(hdc, x, y, shown, 0, lo, 0);
    draw_part(hdc, x, y, shown, hi, s.length, x_hi);
    if (hi > lo) {
        fill_with(hdc, RECT{x + x_lo, y, x + x_hi, y + line}, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        draw_part(hdc, x, y, shown, lo, hi, x_lo);
    }
    if (s.focused) {
        int cx = x + shown_width(w, s, s.text.data(), s.caret);
        fill_with(hdc, RECT{cx, y, cx + 1, y + line}, text_color);
    }
}

void edit_on_paint(Window* w, EditState& s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(w->handle, &ps);
    RECT client;
    GetClientRect(w->handle, &client);
    FillRect(hdc, &client, control_color(w, hdc, CTLCOLOR_EDIT));
    if (w->font != 0) SelectObject(hdc, w->font);
    COLORREF text_color = SetTextColor(hdc, 0);
    SetTextColor(hdc, text_color);
    SetBkMode(hdc, TRANSPARENT);
    paint_text(w, s, hdc, client, text_color);
    EndPaint(w->handle, &ps);
}

// ---------------------------------------------------------------------------

// The state exists from WM_NCCREATE on, so that the creation text goes into
// the buffer and never stays in the window's own text.
void edit_on_nccreate(Window* w, WPARAM wParam, LPARAM lParam) {
    mark_control_class(w);
    auto* s = new EditState{};
    if ((w->style & ES_PASSWORD) != 0) s->password_char = '*';
    w->control = s;
    DefWindowProc(w->handle, WM_NCCREATE, wParam, lParam);
    explicit_bzero(w->text.data(), w->text.size());
    w->text.clear();
    const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
    LPCSTR text = cs != nullptr ? cs->lpszName : nullptr;
    s->length = text != nullptr ? static_cast<int>(strnlen(text, kMaxText)) : 0;
    if (s->length > 0) std::memcpy(s->text.data(), text, s->length);
}

void edit_on_ncdestroy(Window* w, EditState* s) {
    end_drag(w, *s);
    wipe(s->text);
    delete s;
    w->control = nullptr;
}

void edit_on_focus(Window* w, EditState& s, bool focused) {
    s.focused = focused;
    if (!focused) end_drag(w, s);
    InvalidateRect(w->handle, nullptr, TRUE);
}

LRESULT edit_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = window_from_handle(hwnd);
    if (w == nullptr) return DefWindowProc(hwnd, message, wParam, lParam);
    if (message == WM_NCCREATE) {
        edit_on_nccreate(w, wParam, lParam);
        return TRUE;
    }
    auto* s = static_cast<EditState*>(w->control);
    if (s == nullptr) return DefWindowProc(hwnd, message, wParam, lParam);

    switch (message) {
        case WM_NCDESTROY:
            edit_on_ncdestroy(w, s);
            return DefWindowProc(hwnd, message, wParam, lParam);
        case WM_PAINT:
            edit_on_paint(w, *s);
            return 0;
        case WM_ERASEBKGND:
            return 1;   // the paint fills the whole field
        case WM_SETTEXT:
            set_text(w, *s, reinterpret_cast<LPCSTR>(lParam));
            return TRUE;
        case WM_GETTEXT:
            return get_text(*s, wParam, lParam);
        case WM_GETTEXTLENGTH:
            return s->length;
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            edit_on_focus(w, *s, message == WM_SETFOCUS);
            return 0;
        case WM_LBUTTONDOWN:
            edit_on_lbutton_down(w, *s, wParam, lParam);
            return 0;
        case WM_MOUSEMOVE:
            edit_on_mouse_move(w, *s, lParam);
            return 0;
        case WM_LBUTTONUP:
        case WM_CANCELMODE:
            end_drag(w, *s);
            return 0;
        case WM_LBUTTONDBLCLK:
            edit_on_double_click(w, *s);
            return 0;
        case WM_MBUTTONDOWN:
            edit_on_middle_button_down(w, *s, lParam);
            return 0;
        case WM_KEYDOWN:
            edit_on_key_down(w, *s, wParam);
            return 0;
        case WM_CHAR:
            edit_on_char(w, *s, wParam);
            return 0;
        case WM_COPY:
            copy(*s);
            return 0;
        case WM_CUT:
            cut(w, *s);
            return 0;
        case WM_PASTE:
            paste(w, *s, Selection::Clipboard);
            return 0;
        case EM_GETSEL:
            return MAKELPARAM(sel_low(*s), sel_high(*s));
        case EM_SETSEL:
            return set_sel(w, *s, lParam);
        case EM_REPLACESEL:
            replace_from_program(w, *s, reinterpret_cast<LPCSTR>(lParam));
            return 0;
        case EM_LIMITTEXT:
            s->limit = wParam == 0 ? kMaxText : std::min<int>(wParam, kMaxText);
            return 0;
        case EM_SETPASSWORDCHAR:
            s->password_char = static_cast<char>(wParam & 0xFF);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case EM_GETPASSWORDCHAR:
            return static_cast<BYTE>(s->password_char);
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}   // namespace

void register_edit_class() {
    register_control_class("EDIT", edit_proc, IDC_IBEAM, CS_DBLCLKS);
}

}   // namespace win16
