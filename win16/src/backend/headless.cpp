// The headless host: a virtual screen in memory, driven by a test or a
// script. Input is injected through the Headless* calls; whenever the
// program would block, the idle hook gives the next input or ends the
// process; what the user would see is composed from the window surfaces.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>
#include <vector>

#include "backend/headless_screen.h"
#include "charset.h"
#include "internal.h"

namespace win16 {

namespace {

constexpr COLORREF kDesktopColour = RGB(0, 128, 128);

POINT g_screen{800, 600};
HeadlessIdleHook g_idle_hook;
// The desktop's clipboard and primary selection (UTF-8), and its bell, as a
// test sets and reads them.
struct HeldSelection {
    bool has_text = false;
    bool silent = false;   // its owner never answers a paste
    std::string text;
};
HeldSelection g_clipboard;
HeldSelection g_primary;
int g_beeps = 0;
std::vector<HWND> g_presents;   // the top-level windows handed to the host, in turn

class HeadlessBackend final : public Backend {
public:
    bool start(std::string&) override { return true; }
    void stop() override {}
    POINT screen_size() override { return g_screen; }
    void show(Window* w) override { g_presents.push_back(w->handle); }
    void present(Window* w, const RECT&) override { g_presents.push_back(w->handle); }
    void close(Window*) override {}
    void window_created(Window*) override {}
    void window_moved(Window*) override {}
    void window_title_changed(Window*) override {}
    void window_icon_changed(Window*, const GdiObject*) override {}
    void window_raised(Window*) override {}
    void window_destroyed(Window*) override {}
    void poll() override {}
    void wait() override;
    void set_cursor(WORD) override {}
    void capture_changed(bool) override {}
    ClipboardRead read_clipboard(Selection which, char* out, std::size_t size, std::size_t& length) override;
    void write_clipboard(const char* utf8) override { g_clipboard = HeldSelection{true, false, utf8}; }
    void beep() override { ++g_beeps; }
};

ClipboardRead HeadlessBackend::read_clipboard(Selection which, char* out, std::size_t size, std::size_t& length) {
    const HeldSelection& held = which == Selection::Primary ? g_primary : g_clipboard;
    length = 0;
    if (held.silent) return ClipboardRead::Failed;
    if (!held.has_text || size == 0) return ClipboardRead::Empty;
    length = held.text.copy(out, size - 1);
    out[length] = 0;
    return ClipboardRead::Text;
}

// A hook that returns true without giving anything is asked again; one
// that returns false (or no hook) ends the run, so a test never hangs.
void HeadlessBackend::wait() {
    for (;;) {
        if (!g_idle_hook || !g_idle_hook()) {
            std::fputs("headless: the script has no more input; ending\n", stderr);
            std::fflush(stderr);
            _exit(kHeadlessScriptEnded);
        }
        if (input_waiting()) return;
    }
}

UINT virtual_key_of(unsigned char c) {
    if (std::isalpha(c)) return static_cast<UINT>(std::toupper(c));
    if (std::isdigit(c)) return c;
    if (c == ' ') return VK_SPACE;
    return 0;
}

}   // namespace

std::vector<std::uint32_t> compose_screen(const RECT& area) {
    int w = area.right - area.left;
    int h = area.bottom - area.top;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
                                   to_pixel(kDesktopColour));
    for (Window* top : top_levels_in_z_order()) {
        if (!top->surface) continue;
        Surface& s = *top->surface;
        for (int y = 0; y < s.height; ++y) {
            int sy = top->rect.top + y - area.top;
            if (sy < 0 || sy >= h) continue;
            for (int x = 0; x < s.width; ++x) {
                int sx = top->rect.left + x - area.left;
                if (sx < 0 || sx >= w) continue;
                out[static_cast<std::size_t>(sy) * w + sx] = s.row(y)[x];
            }
        }
    }
    return out;
}

std::unique_ptr<Backend> make_headless_backend() {
    return std::make_unique<HeadlessBackend>();
}

}   // namespace win16

using namespace win16;

void HeadlessSetScreenSize(int width, int height) {
    g_screen = {std::max(width, 1), std::max(height, 1)};
}

void HeadlessSetIdleHook(HeadlessIdleHook hook) {
    g_idle_hook = std::move(hook);
}

void HeadlessKeyDown(UINT vk) {
    input_key(vk, true);
}

void HeadlessKeyUp(UINT vk) {
    input_key(vk, false);
}

// Space makes its character here, as a host's text event would; Return,
// Tab, Escape and Backspace get theirs from TranslateMessage.
void HeadlessKeyPress(UINT vk) {
    input_key(vk, true);
    if (vk == VK_SPACE) input_char(' ');
    input_key(vk, false);
}

void HeadlessShiftKeyPress(UINT vk) {
    input_key(VK_SHIFT, true);
    HeadlessKeyPress(vk);
    input_key(VK_SHIFT, false);
}

void HeadlessType(const char* latin1) {
    if (latin1 == nullptr) return;
    for (const char* p = latin1; *p != '\0'; ++p) {
        auto c = static_cast<unsigned char>(*p);
        UINT vk = virtual_key_of(c);
        input_key(vk, true);
        input_char(c);
        input_key(vk, false);
    }
}

void HeadlessTypeText(const char* utf8) {
    input_utf8_text(utf8);
}

void HeadlessSetClipboard(const char* utf8) {
    g_clipboard = HeldSelection{utf8 != nullptr, false, utf8 != nullptr ? utf8 : ""};
}

void HeadlessSetClipboardSilent() {
    g_clipboard = HeldSelection{false, true, ""};
}

void HeadlessSetPrimarySelection(const char* utf8) {
    g_primary = HeldSelection{utf8 != nullptr, false, utf8 != nullptr ? utf8 : ""};
}

const char* HeadlessClipboard() {
    return g_clipboard.has_text ? g_clipboard.text.c_str() : nullptr;
}

int HeadlessBeepCount() {
    return g_beeps;
}

void HeadlessMouseMove(int x, int y) {
    input_mouse_move({x, y});
}

void HeadlessMouseDown(int x, int y) {
    input_mouse_button({x, y}, true);
}

void HeadlessMouseUp(int x, int y) {
    input_mouse_button({x, y}, false);
}

void HeadlessClick(int x, int y) {
    HeadlessMouseMove(x, y);
    HeadlessMouseDown(x, y);
    HeadlessMouseUp(x, y);
}

void HeadlessMiddleClick(int x, int y) {
    HeadlessMouseMove(x, y);
    input_middle_button({x, y}, true);
    input_middle_button({x, y}, false);
}

void HeadlessCloseRequest(HWND topLevel) {
    input_close(topLevel);
}

COLORREF HeadlessScreenPixel(int x, int y) {
    paint_and_present_all();
    auto order = top_levels_in_z_order();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Window* top = *it;
        if (!top->surface) continue;
        int lx = x - top->rect.left;
        int ly = y - top->rect.top;
        if (lx >= 0 && ly >= 0 && lx < top->surface->width && ly < top->surface->height)
            return from_pixel(top->surface->row(ly)[lx]);
    }
    return kDesktopColour;
}

WORD HeadlessCursor() {
    return current_cursor();
}

HWND HeadlessTopWindow() {
    auto order = top_levels_in_z_order();
    return order.empty() ? 0 : order.back()->handle;
}

std::vector<HWND> HeadlessTakePresents() {
    return std::exchange(g_presents, {});
}
