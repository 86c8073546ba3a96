// The "STATIC" class: text labels (left, centred or right-aligned, wrapped
// at word breaks) and icons. Statics take no input and never the focus.
#include <array>

#include "internal.h"

namespace win16 {

namespace {

struct StaticState {
    HICON icon = 0;   // SS_ICON: the icon shown at the top-left corner
};

DWORD static_kind(const Window* w) {
    return w->style & 0x0F;
}

void paint_text(Window* w, HDC hdc, const RECT& client, UINT align) {
    if (w->font != 0) SelectObject(hdc, w->font);
    RECT r = client;
    DrawText(hdc, w->text.c_str(), static_cast<int>(w->text.size()), &r, align | DT_WORDBREAK | DT_NOPREFIX);
}

void paint_left(Window* w, StaticState&, HDC hdc, const RECT& client) {
    paint_text(w, hdc, client, DT_LEFT);
}
void paint_center(Window* w, StaticState&, HDC hdc, const RECT& client) {
    paint_text(w, hdc, client, DT_CENTER);
}
void paint_right(Window* w, StaticState&, HDC hdc, const RECT& client) {
    paint_text(w, hdc, client, DT_RIGHT);
}
void paint_icon(Window*, StaticState& s, HDC hdc, const RECT&) {
    if (s.icon != 0) DrawIcon(hdc, 0, 0, s.icon);
}

using PaintFn = void (*)(Window*, StaticState&, HDC, const RECT&);
// Indexed by the style's kind: SS_LEFT, SS_CENTER, SS_RIGHT, SS_ICON.
constexpr std::array<PaintFn, 4> kPainters{paint_left, paint_center, paint_right, paint_icon};

void on_paint(Window* w, StaticState& s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(w->handle, &ps);
    RECT client;
    GetClientRect(w->handle, &client);
    // The parent's colours: a transparent mode lets the text sit on the
    // parent's brush.
    FillRect(hdc, &client, control_color(w, hdc, CTLCOLOR_STATIC));
    DWORD kind = static_kind(w);
    if (kind < kPainters.size()) kPainters[kind](w, s, hdc, client);
    EndPaint(w->handle, &ps);
}

LRESULT set_icon(Window* w, StaticState& s, HICON icon) {
    HICON old = s.icon;
    s.icon = icon;
    InvalidateRect(w->handle, nullptr, TRUE);
    return old;
}

LRESULT static_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = window_from_handle(hwnd);
    auto* s = control_state<StaticState>(w, message);
    if (s == nullptr) return DefWindowProc(hwnd, message, wParam, lParam);

    switch (message) {
        case WM_CREATE:
            return 0;
        case WM_PAINT:
            on_paint(w, *s);
            return 0;
        case WM_ERASEBKGND:
            return 1;   // the paint fills the whole control
        case WM_SETTEXT: {
            LRESULT stored = DefWindowProc(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return stored;
        }
        case STM_SETICON:
            return set_icon(w, *s, wParam);
        case STM_GETICON:
            return s->icon;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
            return 0;   // a click on a label neither takes the focus nor does anything
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}   // namespace

void register_static_class() {
    register_control_class("STATIC", static_proc, IDC_ARROW);
}

}   // namespace win16
