// The SDL2 host: each top-level window is a borderless SDL window of exactly
// its outer size at its position (the layer draws its own frame and
// caption), showing the window's Surface through SDL's software window
// surface. SDL events become the layer's input in one function, with a
// lookup table for keys.
#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backend/x11_display.h"
#include "charset.h"
#include "internal.h"

namespace win16 {

namespace {

constexpr const char* kHostKey = "win16.window";

// What the backend keeps for a top-level window (Window::host).
struct HostWindow {
    SDL_Window* window = nullptr;
    HWND hwnd = 0;
};

struct KeyEntry {
    SDL_Keycode key;
    UINT vk;
};

// Keys other than letters and digits, which map by their character.
constexpr std::array<KeyEntry, 22> kKeys{{
    {SDLK_RETURN, VK_RETURN},  {SDLK_KP_ENTER, VK_RETURN}, {SDLK_TAB, VK_TAB},       {SDLK_ESCAPE, VK_ESCAPE},
    {SDLK_BACKSPACE, VK_BACK}, {SDLK_DELETE, VK_DELETE},   {SDLK_INSERT, VK_INSERT}, {SDLK_SPACE, VK_SPACE},
    {SDLK_LEFT, VK_LEFT},      {SDLK_RIGHT, VK_RIGHT},     {SDLK_UP, VK_UP},         {SDLK_DOWN, VK_DOWN},
    {SDLK_HOME, VK_HOME},      {SDLK_END, VK_END},         {SDLK_PAGEUP, VK_PRIOR},  {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_LSHIFT, VK_SHIFT},   {SDLK_RSHIFT, VK_SHIFT},    {SDLK_LCTRL, VK_CONTROL}, {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},      {SDLK_RALT, VK_MENU},
}};

UINT virtual_key(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<UINT>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<UINT>('0' + (key - SDLK_0));
    for (const KeyEntry& e : kKeys)
        if (e.key == key) return e.vk;
    return 0;
}

SDL_Cursor* make_cursor(SDL_SystemCursor id) {
    return SDL_CreateSystemCursor(id);
}

class SdlBackend final : public Backend {
public:
    bool start(std::string& error) override;
    void stop() override;
    POINT screen_size() override;
    void window_created(Window* w) override;
    void window_shown(Window* w, bool shown) override;
    void window_moved(Window* w) override;
    void window_title_changed(Window* w) override;
    void window_icon_changed(Window* w, const GdiObject* icon) override;
    void window_raised(Window* w) override;
    void window_destroyed(Window* w) override;
    void present(Window* w) override;
    void poll() override;
    void wait() override;
    void set_cursor(WORD idc) override;
    void capture_changed(bool captured) override;
    Waker thread_waker() override;
    long read_clipboard(char* out, std::size_t size) override;
    void write_clipboard(const char* utf8) override;
    void beep() override;

private:
    void handle_event(const SDL_Event& e);
    void handle_window_event(const SDL_WindowEvent& e);
    Window* window_for(Uint32 window_id);
    SDL_Cursor* cursor_for(WORD idc);
    void apply_cursor();
    POINT on_screen(Window* w, int x, int y);

    bool m_started = false;
    SDL_Cursor* m_arrow = nullptr;
    SDL_Cursor* m_wait = nullptr;
    SDL_Cursor* m_ibeam = nullptr;
    WORD m_cursor = IDC_ARROW;   // the program-wide pointer shape
};

SDL_Window* sdl_window(Window* w) {
    auto* host = w != nullptr ? static_cast<HostWindow*>(w->host) : nullptr;
    return host != nullptr ? host->window : nullptr;
}

// ---------------------------------------------------------------------------
// Starting and stopping

bool SdlBackend::start(std::string& error) {
    // Before any window exists: draw window surfaces without OpenGL (far
    // less memory, threads and start-up time), let the first click on an
    // unfocused window count, leave the compositor alone, and let the usual
    // signals end the process.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // With no session bus announced, keep SDL's D-Bus client from trying to
    // launch one: the attempt fails anyway, costs start-up time and leaks.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    // With no display at all SDL falls back to drivers that show nothing;
    // a program nobody can see would wait for ever. Only a driver asked for
    // by name is taken as it is.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    bool invisible = driver == nullptr || SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0;
    if (invisible && (asked == nullptr || *asked == '\0')) {
        error = "no display (set DISPLAY or WAYLAND_DISPLAY)";
        SDL_Quit();
        return false;
    }
    if (SDL_strcmp(driver, "x11") == 0) handle_x11_errors();
    m_started = true;
    m_arrow = make_cursor(SDL_SYSTEM_CURSOR_ARROW);
    m_wait = make_cursor(SDL_SYSTEM_CURSOR_WAIT);
    m_ibeam = make_cursor(SDL_SYSTEM_CURSOR_IBEAM);
    SDL_StartTextInput();
    return true;
}

void SdlBackend::stop() {
    if (!m_started) return;
    for (SDL_Cursor* c : {m_arrow, m_wait, m_ibeam})
        if (c != nullptr) SDL_FreeCursor(c);
    m_arrow = m_wait = m_ibeam = nullptr;
    // No SDL_Quit at the end of the process: on X it puts Xlib's default
    // error handler back and then closes its connections, and an error
    // still on its way (a wake-up SDL sent to a window already destroyed)
    // would then end an orderly exit with status 1. The display server
    // frees everything of ours when the process goes.
    m_started = false;
}

POINT SdlBackend::screen_size() {
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(0, &r) != 0) return POINT{640, 480};
    return POINT{r.w, r.h};
}

// ---------------------------------------------------------------------------
// Host windows

void SdlBackend::window_created(Window* w) {
    Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    if (w->exstyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    int width = std::max(1, w->rect.right - w->rect.left);
    int height = std::max(1, w->rect.bottom - w->rect.top);
    SDL_Window* window =
        SDL_CreateWindow(latin1_to_utf8(w->text).c_str(), w->rect.left, w->rect.top, width, height, flags);
    if (window == nullptr) {
        std::fprintf(stderr, "win16: cannot create a host window: %s\n", SDL_GetError());
        return;
    }
    auto* host = new HostWindow{window, w->handle};
    SDL_SetWindowData(window, kHostKey, host);
    w->host = host;
    apply_cursor();
}

void SdlBackend::window_shown(Window* w, bool shown) {
    SDL_Window* window = sdl_window(w);
    if (window == nullptr) return;
    if (!shown) {
        SDL_HideWindow(window);
        return;
    }
    SDL_ShowWindow(window);
    // A window manager may have placed it elsewhere.
    SDL_SetWindowPosition(window, w->rect.left, w->rect.top);
    apply_cursor();
    present(w);
}

void SdlBackend::window_moved(Window* w) {
    SDL_Window* window = sdl_window(w);
    if (window == nullptr) return;
    SDL_SetWindowPosition(window, w->rect.left, w->rect.top);
    SDL_SetWindowSize(window, std::max(1, w->rect.right - w->rect.left),
                      std::max(1, w->rect.bottom - w->rect.top));
}

void SdlBackend::window_title_changed(Window* w) {
    if (SDL_Window* window = sdl_window(w)) SDL_SetWindowTitle(window, latin1_to_utf8(w->text).c_str());
}

// The icon's colours with its mask as transparency.
void SdlBackend::window_icon_changed(Window* w, const GdiObject* icon) {
    SDL_Window* window = sdl_window(w);
    if (window == nullptr || icon == nullptr || icon->bitmap.width <= 0 || icon->bitmap.height <= 0) return;
    const Surface& picture = icon->bitmap;
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (s == nullptr) return;
    SDL_LockSurface(s);
    for (int y = 0; y < picture.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < picture.width; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * picture.width + x;
            bool clear = i < icon->mask.size() && icon->mask[i] != 0;
            std::uint32_t pixel = i < picture.pixels.size() ? picture.pixels[i] : 0;
            row[x] = clear ? 0 : (0xFF000000u | (pixel & 0xFFFFFF));
        }
    }
    SDL_UnlockSurface(s);
    SDL_SetWindowIcon(window, s);
    SDL_FreeSurface(s);
}

void SdlBackend::window_raised(Window* w) {
    SDL_Window* window = sdl_window(w);
    if (window == nullptr) return;
    SDL_RaiseWindow(window);
    // Without a window manager nobody else hands out the keyboard focus.
    if (w->visible) SDL_SetWindowInputFocus(window);
}

void SdlBackend::window_destroyed(Window* w) {
    auto* host = static_cast<HostWindow*>(w->host);
    if (host == nullptr) return;
    if (host->window != nullptr) SDL_DestroyWindow(host->window);
    delete host;
    w->host = nullptr;
}

// Copies the window's Surface into SDL's window surface, whatever its pixel
// format and pitch, and shows it.
void SdlBackend::present(Window* w) {
    SDL_Window* window = sdl_window(w);
    if (window == nullptr || w->surface == nullptr || w->surface->width <= 0 || w->surface->height <= 0) return;
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (target == nullptr) return;
    Surface& s = *w->surface;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(s.pixels.data(), s.width, s.height, 32, s.width * 4,
                                                             SDL_PIXELFORMAT_RGB888);
    if (source == nullptr) return;
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(source, nullptr, target, nullptr);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(window);
}

// ---------------------------------------------------------------------------
// Events

Window* SdlBackend::window_for(Uint32 window_id) {
    SDL_Window* window = SDL_GetWindowFromID(window_id);
    auto* host = window != nullptr ? static_cast<HostWindow*>(SDL_GetWindowData(window, kHostKey)) : nullptr;
    return host != nullptr ? window_from_handle(host->hwnd) : nullptr;
}

// A position inside a host window, in screen coordinates as the layer knows
// the window's place.
POINT SdlBackend::on_screen(Window* w, int x, int y) {
    return POINT{w->rect.left + x, w->rect.top + y};
}

void SdlBackend::handle_window_event(const SDL_WindowEvent& e) {
    Window* w = window_for(e.windowID);
    if (w == nullptr) return;
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE:
            input_close(w->handle);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
            present(w);
            break;
        case SDL_WINDOWEVENT_ENTER:
            apply_cursor();
            break;
        default:
            break;
    }
}

void SdlBackend::handle_event(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (UINT vk = virtual_key(e.key.keysym.sym); vk != 0) input_key(vk, e.type == SDL_KEYDOWN);
            break;
        case SDL_TEXTINPUT:
            input_utf8_text(e.text.text);
            break;
        case SDL_MOUSEMOTION:
            if (Window* w = window_for(e.motion.windowID)) input_mouse_move(on_screen(w, e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT) break;
            if (Window* w = window_for(e.button.windowID))
                input_mouse_button(on_screen(w, e.button.x, e.button.y), e.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_WINDOWEVENT:
            handle_window_event(e.window);
            break;
        default:
            break;
    }
}

void SdlBackend::poll() {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0)
        handle_event(e);
}

void SdlBackend::wait() {
    SDL_Event e;
    if (SDL_WaitEvent(&e) == 0) {
        SDL_Delay(10);   // an error from SDL must not turn the wait into a spin
        return;
    }
    handle_event(e);
    poll();
}

// ---------------------------------------------------------------------------
// Pointer and capture

SDL_Cursor* SdlBackend::cursor_for(WORD idc) {
    switch (idc) {
        case IDC_WAIT:
            return m_wait;
        case IDC_IBEAM:
            return m_ibeam;
        default:
            return m_arrow;
    }
}

// SDL shows a cursor only on windows that exist when it is set, so the
// program-wide shape is set again as host windows come and show.
void SdlBackend::apply_cursor() {
    if (SDL_Cursor* c = cursor_for(m_cursor)) SDL_SetCursor(c);
}

void SdlBackend::set_cursor(WORD idc) {
    m_cursor = idc;
    apply_cursor();
}

// While the layer holds the capture, moves and the release outside the
// window still arrive.
void SdlBackend::capture_changed(bool captured) {
    SDL_CaptureMouse(captured ? SDL_TRUE : SDL_FALSE);
}

// SDL_PushEvent may be called from any thread and ends SDL_WaitEvent.
Backend::Waker SdlBackend::thread_waker() {
    return [] {
        SDL_Event e{};
        e.type = SDL_USEREVENT;
        SDL_PushEvent(&e);
    };
}

// ---------------------------------------------------------------------------
// Clipboard and bell

// SDL's copy of the text is wiped before it is freed: it may be a password.
// (SDL_HasClipboardText is not asked first: on X it fetches the text too,
// and frees that copy unwiped.) An empty clipboard gives an empty text.
long SdlBackend::read_clipboard(char* out, std::size_t size) {
    if (size == 0) return -1;
    char* text = SDL_GetClipboardText();
    if (text == nullptr) return -1;
    std::size_t length = std::strlen(text);
    std::size_t n = std::min(length, size - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
    explicit_bzero(text, length);
    SDL_free(text);
    return static_cast<long>(n);
}

void SdlBackend::write_clipboard(const char* utf8) {
    SDL_SetClipboardText(utf8);
}

// SDL has no bell of its own; on X the display's rings.
void SdlBackend::beep() {
    auto order = top_levels_in_z_order();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (SDL_Window* window = sdl_window(*it)) {
            x11_bell(window);
            return;
        }
    }
}

}   // namespace

std::unique_ptr<Backend> make_sdl_backend() {
    return std::make_unique<SdlBackend>();
}

}   // namespace win16
