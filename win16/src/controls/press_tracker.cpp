// Press, capture and release for every kind of button, written once: the
// mouse and the Space key both press a button, and only a release over it
// (or the Space key coming up) is a click.
#include "internal.h"

namespace win16 {

namespace {

PressEvent set_pressed(PressTracker& t, bool pressed) {
    if (t.pressed == pressed) return PressEvent::None;
    t.pressed = pressed;
    return PressEvent::PressedChanged;
}

// Mouse positions arrive in client coordinates as two signed 16-bit values;
// with the capture held they may lie outside the control.
bool is_inside(HWND hwnd, LPARAM lParam) {
    int x = static_cast<short>(LOWORD(lParam));
    int y = static_cast<short>(HIWORD(lParam));
    RECT client;
    GetClientRect(hwnd, &client);
    return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

void release_if_ours(HWND hwnd) {
    if (GetCapture() == hwnd) ReleaseCapture();
}

}   // namespace

PressEvent press_tracker_mouse(PressTracker& t, HWND hwnd, UINT message, LPARAM lParam) {
    switch (message) {
        case WM_LBUTTONDOWN:
            SetCapture(hwnd);
            t.tracking = true;
            return set_pressed(t, true);
        case WM_MOUSEMOVE:
            if (!t.tracking) return PressEvent::None;
            return set_pressed(t, is_inside(hwnd, lParam));
        case WM_LBUTTONUP: {
            if (!t.tracking) return PressEvent::None;
            bool inside = is_inside(hwnd, lParam);
            t.tracking = false;
            release_if_ours(hwnd);
            PressEvent shown = set_pressed(t, false);
            return inside ? PressEvent::Clicked : shown;
        }
        default:
            return PressEvent::None;
    }
}

PressEvent press_tracker_key(PressTracker& t, UINT message, WPARAM wParam) {
    if (wParam != VK_SPACE || t.tracking) return PressEvent::None;
    if (message == WM_KEYDOWN) return set_pressed(t, true);
    if (message == WM_KEYUP && t.pressed) {
        t.pressed = false;
        return PressEvent::Clicked;
    }
    return PressEvent::None;
}

PressEvent press_tracker_cancel(PressTracker& t, HWND hwnd) {
    if (t.tracking) release_if_ours(hwnd);
    t.tracking = false;
    return set_pressed(t, false);
}

}   // namespace win16
