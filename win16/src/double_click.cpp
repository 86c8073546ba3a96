// Double clicks: a press of the left button that follows the one before on
// the same window within the double-click time, and within a few pixels of
// it, is WM_LBUTTONDBLCLK for a window whose class asks for it (CS_DBLCLKS).
// A third press starts over, as on Windows.
#include <chrono>
#include <cstdlib>

#include "internal.h"

namespace win16 {

namespace {

constexpr UINT kDefaultTime = 500;
constexpr int kSlop = 2;   // pixels either way: the 4 x 4 box of Windows

struct LastPress {
    HWND window = 0;
    POINT at{};
    std::chrono::steady_clock::time_point when{};
};

UINT g_time = kDefaultTime;
LastPress g_last;

bool wants_double_clicks(HWND hwnd) {
    Window* w = window_from_handle(hwnd);
    return w != nullptr && w->cls != nullptr && (w->cls->style & CS_DBLCLKS) != 0;
}

bool follows_last(HWND target, POINT screen, std::chrono::steady_clock::time_point now) {
    auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - g_last.when).count();
    return g_last.window == target && since >= 0 && since <= g_time && std::abs(screen.x - g_last.at.x) <= kSlop &&
           std::abs(screen.y - g_last.at.y) <= kSlop;
}

}   // namespace

UINT left_press_message(HWND target, POINT screen) {
    auto now = std::chrono::steady_clock::now();
    if (wants_double_clicks(target) && follows_last(target, screen, now)) {
        g_last = LastPress{};
        return WM_LBUTTONDBLCLK;
    }
    g_last = LastPress{target, screen, now};
    return WM_LBUTTONDOWN;
}

}   // namespace win16

UINT GetDoubleClickTime() {
    return win16::g_time;
}

void SetDoubleClickTime(UINT milliseconds) {
    win16::g_time = milliseconds == 0 ? win16::kDefaultTime : milliseconds;
}
