// The message queue and what feeds it: posting, sending, peeking and
// waiting; the routing of the backends' input to the focus, capture or
// pointed-at window; the keyboard focus, the mouse capture, the key state
// and the one program-wide pointer shape.
#include <algorithm>
#include <array>
#include <chrono>

#include "internal.h"
#include "message_queue.h"

namespace win16 {

namespace {

MessageQueue g_queue;
HWND g_focus = 0;
HWND g_capture = 0;
std::array<bool, 256> g_key_down{};    // as the host reports it now
std::array<bool, 256> g_key_state{};   // as of the last key message taken from the queue
bool g_button_down = false;
POINT g_pointer{};
WORD g_cursor = IDC_ARROW;

// Keyboard input waits in the queue addressed to whichever window has the
// focus when it is taken out, as on Windows: keys typed ahead of a Tab reach
// the field the Tab leads to.
constexpr HWND kFocusWindow = 0xFFFF;

// A key-up carries the previous-state and transition bits, as on Windows.
constexpr LPARAM kKeyDownBits = 1;
constexpr LPARAM kKeyUpBits = static_cast<LPARAM>(0xC0000001u);

DWORD now_ms() {
    using namespace std::chrono;
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

MSG make_msg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return MSG{hwnd, message, wParam, lParam, now_ms(), g_pointer};
}

bool in_range(UINT message, UINT lo, UINT hi) {
    if (lo == 0 && hi == 0) return true;
    return message >= lo && message <= hi;
}

bool for_window(HWND target, HWND filter) {
    if (filter == 0) return true;
    if (target == filter) return true;
    return is_descendant(window_from_handle(filter), window_from_handle(target));
}

void poll_backend() {
    if (backend() != nullptr) backend()->poll();
    a11y_service();
}

HWND key_target() {
    if (IsWindow(g_focus)) return g_focus;
    return GetActiveWindow();
}

WPARAM mouse_keys() {
    WPARAM keys = g_button_down ? MK_LBUTTON : 0;
    if (g_key_down[VK_SHIFT]) keys |= MK_SHIFT;
    return keys;
}

LPARAM pack_point(POINT p) {
    return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

void post_client_mouse(HWND hwnd, UINT message, POINT screen) {
    POINT p = screen;
    ScreenToClient(hwnd, &p);
    post_to_queue(make_msg(hwnd, message, mouse_keys(), pack_point(p)));
}

// Mouse input for a window that holds no capture: client messages inside
// its client area, non-client ones (with the hit-test code) elsewhere.
void post_mouse_to_window(HWND hwnd, UINT client_message, UINT nc_message, POINT screen) {
    int hit = nonclient_hit_test(window_from_handle(hwnd), screen);
    if (hit == HTCLIENT)
        post_client_mouse(hwnd, client_message, screen);
    else
        post_to_queue(make_msg(hwnd, nc_message, static_cast<WPARAM>(hit), pack_point(screen)));
}

HCURSOR cursor_handle(WORD idc) {
    return idc;
}

// GetKeyState answers for the moment of the message being handled, as on
// Windows: Shift+Tab is seen as shifted even when Shift is up by the time
// the Tab is taken from the queue.
void note_key_state(const MSG& msg) {
    if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP)
        g_key_state[msg.wParam & 0xFF] = msg.message == WM_KEYDOWN;
}

HWND addressee(const MSG& m) {
    return m.hwnd == kFocusWindow ? key_target() : m.hwnd;
}

// Keys that arrive while no window could take them are lost, but their
// key state still counts.
void drop_unaddressed_keys() {
    if (key_target() != 0) return;
    g_queue.erase_if([](const MSG& m) {
        if (m.hwnd != kFocusWindow) return false;
        note_key_state(m);
        return true;
    });
}

// A press brings its top-level window to the front and activates it,
// unless it is both already.
void raise_unless_in_front(Window* top) {
    auto order = top_levels_in_z_order();
    if (GetActiveWindow() != top->handle || order.empty() || order.back() != top) raise_top_level(top);
}

}   // namespace

bool post_to_queue(const MSG& msg) {
    return g_queue.push_back(msg);
}

void send_set_focus_messages(HWND old_focus, HWND new_focus) {
    if (IsWindow(old_focus)) SendMessage(old_focus, WM_KILLFOCUS, new_focus, 0);
    if (IsWindow(new_focus) && g_focus == new_focus) SendMessage(new_focus, WM_SETFOCUS, old_focus, 0);
}

void forget_window(HWND hwnd) {
    g_queue.erase_if([hwnd](const MSG& m) { return m.hwnd == hwnd; });
    if (g_focus == hwnd) g_focus = 0;
    if (g_capture == hwnd) ReleaseCapture();
}

WORD current_cursor() {
    return g_cursor;
}

bool input_waiting() {
    return !g_queue.empty() || next_window_to_paint() != 0;
}

// ---------------------------------------------------------------------------
// Input from the backends

void input_key(UINT vk, bool down) {
    g_key_down[vk & 0xFF] = down;
    post_to_queue(make_msg(kFocusWindow, down ? WM_KEYDOWN : WM_KEYUP, vk, down ? kKeyDownBits : kKeyUpBits));
}

void input_char(WORD ch) {
    post_to_queue(make_msg(kFocusWindow, WM_CHAR, ch, kKeyDownBits));
}

void input_mouse_move(POINT screen) {
    g_pointer = screen;
    if (nonclient_dragging()) {
        nonclient_drag_to(screen);
        return;
    }
    if (IsWindow(g_capture)) {
        post_client_mouse(g_capture, WM_MOUSEMOVE, screen);
        return;
    }
    HWND target = window_at_screen_point(screen);
    if (target != 0) post_mouse_to_window(target, WM_MOUSEMOVE, WM_NCMOUSEMOVE, screen);
}

// A press with no capture raises and activates the window it lands on; a
// press in a caption drags the window until the button is released.
void input_mouse_button(POINT screen, bool down) {
    g_pointer = screen;
    g_button_down = down;
    if (!down && nonclient_dragging()) {
        nonclient_end_drag();
        return;
    }
    if (IsWindow(g_capture)) {
        post_client_mouse(g_capture, down ? left_press_message(g_capture, screen) : WM_LBUTTONUP, screen);
        return;
    }
    HWND target = window_at_screen_point(screen);
    UINT client_message = down ? left_press_message(target, screen) : WM_LBUTTONUP;
    Window* w = window_from_handle(target);
    if (w == nullptr) return;
    Window* top = top_level_of(w);
    if (down) {
        raise_unless_in_front(top);
        if (w == top && nonclient_hit_test(w, screen) == HTCAPTION) {
            nonclient_begin_drag(top, screen);
            return;
        }
    }
    post_mouse_to_window(target, client_message, down ? WM_NCLBUTTONDOWN : WM_NCLBUTTONUP, screen);
}

void input_middle_button(POINT screen, bool down) {
    g_pointer = screen;
    if (nonclient_dragging()) return;
    if (IsWindow(g_capture)) {
        post_client_mouse(g_capture, down ? WM_MBUTTONDOWN : WM_MBUTTONUP, screen);
        return;
    }
    Window* w = window_from_handle(window_at_screen_point(screen));
    if (w == nullptr || nonclient_hit_test(w, screen) != HTCLIENT) return;
    if (down) raise_unless_in_front(top_level_of(w));
    post_client_mouse(w->handle, down ? WM_MBUTTONDOWN : WM_MBUTTONUP, screen);
}

void input_close(HWND top_level) {
    if (IsWindow(top_level)) post_to_queue(make_msg(top_level, WM_CLOSE, 0, 0));
}

}   // namespace win16

using namespace win16;

// ---------------------------------------------------------------------------
// Posting, sending and fetching

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd != 0 && !IsWindow(hwnd)) return FALSE;
    return post_to_queue(make_msg(hwnd, message, wParam, lParam)) ? TRUE : FALSE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = window_from_handle(hwnd);
    if (w == nullptr || w->proc == nullptr) return 0;
    return w->proc(hwnd, message, wParam, lParam);
}

// Queued messages come first; WM_PAINT is made up only when none of them
// matches, for the first window (parents before children) that needs it.
// The host is asked for input only when nothing queued matches: whatever it
// has would queue behind what is there anyway.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (msg == nullptr) return FALSE;
    auto matches = [&](const MSG& m) {
        return for_window(addressee(m), hwnd) && in_range(m.message, filterMin, filterMax);
    };
    drop_unaddressed_keys();
    std::size_t at = g_queue.find_if(matches);
    if (at == MessageQueue::npos) {
        poll_backend();
        drop_unaddressed_keys();
        at = g_queue.find_if(matches);
    }
    if (at != MessageQueue::npos) {
        *msg = g_queue[at];
        msg->hwnd = addressee(g_queue[at]);
        if (removeFlags & PM_REMOVE) {
            g_queue.erase(at);
            note_key_state(*msg);
        }
        return TRUE;
    }
    if (in_range(WM_PAINT, filterMin, filterMax)) {
        paint_pending_frames();
        HWND target = hwnd == 0 ? next_window_to_paint() : next_window_to_paint_within(window_from_handle(hwnd));
        if (target != 0) {
            *msg = make_msg(target, WM_PAINT, 0, 0);
            return TRUE;
        }
    }
    if (hwnd == 0) present_dirty_surfaces();
    return FALSE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    while (!PeekMessage(msg, hwnd, filterMin, filterMax, PM_REMOVE)) {
        paint_and_present_all();
        if (PeekMessage(msg, hwnd, filterMin, filterMax, PM_REMOVE)) break;
        a11y_service();
        if (backend() != nullptr) backend()->wait();
    }
    return TRUE;
}

// The host is asked for input only by its wait, which looks before it
// sleeps, so an event costs one look at the host and not one per step.
void WaitMessage() {
    for (;;) {
        if (input_waiting()) return;
        paint_and_present_all();
        if (input_waiting()) return;
        if (backend() == nullptr) return;
        a11y_service();
        backend()->wait();
        a11y_service();
    }
}

// Return, Tab, Escape and Backspace make their character here; it is put
// at the head of the queue so that it comes before the key's release.
BOOL TranslateMessage(const MSG* msg) {
    if (msg == nullptr || msg->message != WM_KEYDOWN) return FALSE;
    switch (msg->wParam) {
        case VK_RETURN:
        case VK_TAB:
        case VK_ESCAPE:
        case VK_BACK:
            g_queue.push_front(make_msg(msg->hwnd, WM_CHAR, msg->wParam, msg->lParam));
            return TRUE;
        default:
            return FALSE;
    }
}

LRESULT DispatchMessage(const MSG* msg) {
    if (msg == nullptr || msg->hwnd == 0) return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// ---------------------------------------------------------------------------
// Focus, capture, keys and the pointer

HWND SetFocus(HWND hwnd) {
    HWND old = IsWindow(g_focus) ? g_focus : 0;
    Window* w = window_from_handle(hwnd);
    if (hwnd != 0 && w == nullptr) return 0;
    if (hwnd == old) return old;
    if (w != nullptr) {
        Window* top = top_level_of(w);
        if (GetActiveWindow() != top->handle) activate_top_level(top);
    }
    g_focus = hwnd;
    send_set_focus_messages(old, hwnd);
    a11y_notify(A11yChange::Focus, hwnd, old);
    return old;
}

HWND GetFocus() {
    return IsWindow(g_focus) ? g_focus : 0;
}

HWND SetCapture(HWND hwnd) {
    HWND old = IsWindow(g_capture) ? g_capture : 0;
    if (!IsWindow(hwnd)) return old;
    g_capture = hwnd;
    if (backend() != nullptr) backend()->capture_changed(true);
    return old;
}

void ReleaseCapture() {
    bool had = g_capture != 0;
    g_capture = 0;
    if (had && backend() != nullptr) backend()->capture_changed(false);
}

HWND GetCapture() {
    return IsWindow(g_capture) ? g_capture : 0;
}

// The key state as of the last key message taken from the queue.
int GetKeyState(int virtualKey) {
    bool down = virtualKey == VK_LBUTTON ? g_button_down : g_key_state[static_cast<unsigned>(virtualKey) & 0xFF];
    return down ? static_cast<short>(0x8000) : 0;
}

HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR name) {
    if (hInstance != 0 || !IS_INTRESOURCE(name)) return 0;
    WORD id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
    if (id != IDC_ARROW && id != IDC_WAIT && id != IDC_IBEAM) return 0;
    return cursor_handle(id);
}

// One shape for all of the program's windows; 0 leaves the shape as it is.
HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = cursor_handle(g_cursor);
    if (cursor != IDC_ARROW && cursor != IDC_WAIT && cursor != IDC_IBEAM) return old;
    if (cursor == g_cursor) return old;
    g_cursor = cursor;
    if (backend() != nullptr) backend()->set_cursor(g_cursor);
    return old;
}
