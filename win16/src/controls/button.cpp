// The "BUTTON" class: push buttons and default push buttons with the
// Windows 3.x look, and owner-drawn buttons that leave every pixel to their
// parent through WM_DRAWITEM. A click (release over the button, or Space)
// sends BN_CLICKED to the parent.
#include <array>

#include "internal.h"

namespace win16 {

namespace {

struct ButtonState {
    PressTracker press;     // mouse or Space held down on the button
    bool focused = false;   // has the keyboard focus
};

DWORD button_kind(const Window* w) {
    return w->style & 0x0F;
}

// ---------------------------------------------------------------------------
// Drawing

void fill(HDC hdc, int left, int top, int right, int bottom, int sys_color) {
    RECT r{left, top, right, bottom};
    FillRect(hdc, &r, GetSysColorBrush(sys_color));
}

// The black outline with its corner pixels left out; a default button's
// outline has a second, full ring inside it.
void draw_outline(HDC hdc, int w, int h, bool is_default) {
    fill(hdc, 1, 0, w - 1, 1, COLOR_WINDOWFRAME);
    fill(hdc, 1, h - 1, w - 1, h, COLOR_WINDOWFRAME);
    fill(hdc, 0, 1, 1, h - 1, COLOR_WINDOWFRAME);
    fill(hdc, w - 1, 1, w, h - 1, COLOR_WINDOWFRAME);
    if (!is_default) return;
    RECT inner{1, 1, w - 1, h - 1};
    FrameRect(hdc, &inner, GetSysColorBrush(COLOR_WINDOWFRAME));
}

// Raised: two pixels of highlight along the top and left, two of shadow
// along the bottom and right. Sunken: one pixel of shadow along the top and
// left, nothing else.
void draw_bevel(HDC hdc, const RECT& face, bool pressed) {
    if (pressed) {
        fill(hdc, face.left, face.top, face.right, face.top + 1, COLOR_BTNSHADOW);
        fill(hdc, face.left, face.top, face.left + 1, face.bottom, COLOR_BTNSHADOW);
        return;
    }
    for (int i = 0; i < 2; ++i) {
        fill(hdc, face.left, face.top + i, face.right - 1 - i, face.top + i + 1, COLOR_BTNHIGHLIGHT);
        fill(hdc, face.left + i, face.top, face.left + i + 1, face.bottom - 1 - i, COLOR_BTNHIGHLIGHT);
        fill(hdc, face.left + 1 + i, face.bottom - 1 - i, face.right, face.bottom - i, COLOR_BTNSHADOW);
        fill(hdc, face.right - 1 - i, face.top + 1 + i, face.right - i, face.bottom, COLOR_BTNSHADOW);
    }
}

// The caption centred on the face, blanks and all, with the focus rectangle
// around it when the button has the focus.
void draw_caption(HDC hdc, Window* w, const ButtonState& s, const RECT& face) {
    const char* text = w->text.c_str();
    int len = static_cast<int>(w->text.size());
    DWORD extent = GetTextExtent(hdc, text, len);
    int tw = LOWORD(extent), th = HIWORD(extent);
    int shift = s.press.pressed ? 1 : 0;
    int x = (face.left + face.right - tw) / 2 + shift;
    int y = (face.top + face.bottom - th) / 2 + shift;
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(w->enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    TextOut(hdc, x, y, text, len);
    if (!s.focused) return;
    RECT focus{x - 2, y - 1, x + tw + 2, y + th + 1};
    focus.left = focus.left < face.left + 2 ? face.left + 2 : focus.left;
    focus.top = focus.top < face.top + 2 ? face.top + 2 : focus.top;
    focus.right = focus.right > face.right - 2 ? face.right - 2 : focus.right;
    focus.bottom = focus.bottom > face.bottom - 2 ? face.bottom - 2 : focus.bottom;
    DrawFocusRect(hdc, &focus);
}

void paint_push(Window* w, ButtonState& s, HDC hdc, UINT) {
    RECT client;
    GetClientRect(w->handle, &client);
    // The cut corners show the parent's colour.
    FillRect(hdc, &client, control_color(w, hdc, CTLCOLOR_BTN));
    bool is_default = button_kind(w) == BS_DEFPUSHBUTTON;
    draw_outline(hdc, client.right, client.bottom, is_default);
    int ring = is_default ? 2 : 1;
    RECT face{ring, ring, client.right - ring, client.bottom - ring};
    FillRect(hdc, &face, GetSysColorBrush(COLOR_BTNFACE));
    draw_bevel(hdc, face, s.press.pressed);
    if (w->font != 0) SelectObject(hdc, w->font);
    draw_caption(hdc, w, s, face);
}

// The parent draws the button; the colours it would use are asked all the
// same, so that its WM_CTLCOLOR may prepare the DC.
void paint_owner(Window* w, ButtonState& s, HDC hdc, UINT action) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = w->id;
    dis.itemAction = action;
    dis.itemState =
        (s.press.pressed ? ODS_SELECTED : 0) | (s.focused ? ODS_FOCUS : 0) | (w->enabled ? 0 : ODS_DISABLED);
    dis.hwndItem = w->handle;
    dis.hDC = hdc;
    GetClientRect(w->handle, &dis.rcItem);
    if (w->font != 0) SelectObject(hdc, w->font);
    SendMessage(w->parent, WM_DRAWITEM, w->id, reinterpret_cast<LPARAM>(&dis));
}

using PaintFn = void (*)(Window*, ButtonState&, HDC, UINT);
struct PaintEntry {
    DWORD kind;
    PaintFn paint;
};
constexpr std::array<PaintEntry, 3> kPainters{{
    {BS_PUSHBUTTON, paint_push},
    {BS_DEFPUSHBUTTON, paint_push},
    {BS_OWNERDRAW, paint_owner},
}};

void paint(Window* w, ButtonState& s, HDC hdc, UINT action) {
    for (const PaintEntry& e : kPainters)
        if (e.kind == button_kind(w)) return e.paint(w, s, hdc, action);
    paint_push(w, s, hdc, action);
}

// Draws at once rather than waiting for WM_PAINT: the program may run a long
// operation without serving the queue, and the button must already show its
// new state.
void draw_now(Window* w, ButtonState& s, UINT action) {
    if (!IsWindowVisible(w->handle)) return;
    HDC hdc = GetDC(w->handle);
    paint(w, s, hdc, action);
    ReleaseDC(w->handle, hdc);
}

void on_paint(Window* w, ButtonState& s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(w->handle, &ps);
    paint(w, s, hdc, ODA_DRAWENTIRE);
    EndPaint(w->handle, &ps);
}

// ---------------------------------------------------------------------------
// Input and state

void send_click(Window* w) {
    SendMessage(w->parent, WM_COMMAND, w->id, MAKELPARAM(w->handle, BN_CLICKED));
}

void handle_press(Window* w, ButtonState& s, PressEvent event) {
    if (event == PressEvent::None) return;
    // The released look goes out before the command, which may run long.
    draw_now(w, s, ODA_SELECT);
    if (event == PressEvent::Clicked && IsWindow(w->handle)) send_click(w);
}

void on_lbutton_down(Window* w, ButtonState& s, LPARAM lParam) {
    if (GetFocus() != w->handle) SetFocus(w->handle);
    handle_press(w, s, press_tracker_mouse(s.press, w->handle, WM_LBUTTONDOWN, lParam));
}

void on_focus(Window* w, ButtonState& s, bool focused) {
    if (!focused) {
        PressEvent cancelled = press_tracker_cancel(s.press, w->handle);
        if (cancelled != PressEvent::None) draw_now(w, s, ODA_SELECT);
    }
    s.focused = focused;
    draw_now(w, s, ODA_FOCUS);
}

void set_state(Window* w, ButtonState& s, bool pressed) {
    if (s.press.pressed == pressed) return;
    s.press.pressed = pressed;
    draw_now(w, s, ODA_SELECT);
}

// Only the two push-button kinds may trade places; an owner-drawn button
// keeps its kind.
void set_style(Window* w, ButtonState& s, WPARAM style, LPARAM redraw) {
    DWORD kind = style & 0x0F;
    if (button_kind(w) == BS_OWNERDRAW || (kind != BS_PUSHBUTTON && kind != BS_DEFPUSHBUTTON)) return;
    w->style = (w->style & ~DWORD{0x0F}) | kind;
    if (LOWORD(redraw) != 0) draw_now(w, s, ODA_DRAWENTIRE);
}

UINT dialog_code(const Window* w) {
    switch (button_kind(w)) {
        case BS_OWNERDRAW:
            return DLGC_BUTTON;
        case BS_DEFPUSHBUTTON:
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        default:
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    }
}

LRESULT button_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = window_from_handle(hwnd);
    auto* s = control_state<ButtonState>(w, message);
    if (s == nullptr) return DefWindowProc(hwnd, message, wParam, lParam);

    switch (message) {
        case WM_CREATE:
            return 0;
        case WM_PAINT:
            on_paint(w, *s);
            return 0;
        case WM_ERASEBKGND:
            return 1;   // painting covers the whole button
        case WM_SETTEXT: {
            LRESULT stored = DefWindowProc(hwnd, message, wParam, lParam);
            draw_now(w, *s, ODA_DRAWENTIRE);
            return stored;
        }
        case WM_ENABLE:
            draw_now(w, *s, ODA_DRAWENTIRE);
            return 0;
        case WM_SETFONT:
            w->font = wParam;
            if (LOWORD(lParam) != 0) draw_now(w, *s, ODA_DRAWENTIRE);
            return 0;
        case WM_GETDLGCODE:
            return dialog_code(w);
        case WM_LBUTTONDOWN:
            on_lbutton_down(w, *s, lParam);
            return 0;
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
            handle_press(w, *s, press_tracker_mouse(s->press, hwnd, message, lParam));
            return 0;
        case WM_KEYDOWN:
        case WM_KEYUP:
            handle_press(w, *s, press_tracker_key(s->press, message, wParam));
            return 0;
        case WM_SETFOCUS:
            on_focus(w, *s, true);
            return 0;
        case WM_KILLFOCUS:
            on_focus(w, *s, false);
            return 0;
        case WM_CANCELMODE:
            if (press_tracker_cancel(s->press, hwnd) != PressEvent::None) draw_now(w, *s, ODA_SELECT);
            return 0;
        case BM_SETSTATE:
            set_state(w, *s, wParam != 0);
            return 0;
        case BM_GETSTATE:
            return (s->press.pressed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0);
        case BM_SETSTYLE:
            set_style(w, *s, wParam, lParam);
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}   // namespace

void register_button_class() {
    register_control_class("BUTTON", button_proc, IDC_ARROW);
}

}   // namespace win16
