// The SDL2 host: each top-level window is a borderless SDL window of exactly
// its outer size at its position (the layer draws its own frame and
// caption), made when its first picture is finished and presented as
// sdl_present.cpp does. SDL events become the layer's input in one
// function, with a lookup table for keys. Positions and sizes go through
// HostUnits, so that a dense screen shows each layer pixel as N x N.
#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backend/host_scale.h"
#include "backend/sdl_present.h"
#include "backend/x11_display.h"
#include "backend/x11_repaint.h"
#include "charset.h"
#include "internal.h"

namespace win16 {

namespace {

constexpr const char* kHostKey = "win16.window";

struct KeyEntry {
    SDL_Keycode key;
    UINT vk;
};

// Keys other than letters and digits, which map by their character.
constexpr std::array<KeyEntry, 23> kKeys{{
    {SDLK_RETURN, VK_RETURN},  {SDLK_KP_ENTER, VK_RETURN}, {SDLK_TAB, VK_TAB},       {SDLK_ESCAPE, VK_ESCAPE},
    {SDLK_BACKSPACE, VK_BACK}, {SDLK_DELETE, VK_DELETE},   {SDLK_INSERT, VK_INSERT}, {SDLK_SPACE, VK_SPACE},
    {SDLK_LEFT, VK_LEFT},      {SDLK_RIGHT, VK_RIGHT},     {SDLK_UP, VK_UP},         {SDLK_DOWN, VK_DOWN},
    {SDLK_HOME, VK_HOME},      {SDLK_END, VK_END},         {SDLK_PAGEUP, VK_PRIOR},  {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_LSHIFT, VK_SHIFT},   {SDLK_RSHIFT, VK_SHIFT},    {SDLK_LCTRL, VK_CONTROL}, {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},      {SDLK_RALT, VK_MENU},       {SDLK_F1, VK_F1},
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

    const HostUnits& units() const { return m_units; }

private:
    bool start_driver(std::string& error);
    void open_host_window(Window* w, HostWindow& host);
    void map_host_window(Window* w, HostWindow& host);
    void drop_exposes_of_the_map(HostWindow& host);
    void close_host_window(HostWindow& host);
    void give_input_focus(Window* w, HostWindow& host);
    void handle_event(const SDL_Event& e);
    void handle_window_event(const SDL_WindowEvent& e);
    void host_moved(Window* w, int x, int y);
    Window* window_for(Uint32 window_id);
    SDL_Cursor* cursor_for(WORD idc);
    void apply_cursor();
    POINT on_screen(Window* w, int x, int y);

    bool m_started = false;
    bool m_x11 = false;
    bool m_moving_from_host = false;   // a move the window manager made, told to the layer
    HostUnits m_units;
    SDL_Cursor* m_arrow = nullptr;
    SDL_Cursor* m_wait = nullptr;
    SDL_Cursor* m_ibeam = nullptr;
    WORD m_cursor = IDC_ARROW;   // the program-wide pointer shape
};

HostWindow* host_of(Window* w) {
    return w != nullptr ? static_cast<HostWindow*>(w->host) : nullptr;
}

SDL_Window* sdl_window(Window* w) {
    HostWindow* host = host_of(w);
    return host != nullptr ? host->window : nullptr;
}

// ---------------------------------------------------------------------------
// Starting and stopping

bool SdlBackend::start(std::string& error) {
    // Before any window exists: present without OpenGL where the driver
    // allows (far less memory, threads and start-up time), let the first
    // click on an unfocused window count, leave the compositor alone, never
    // wait for the screen's refresh, and let the usual signals end the
    // process.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // With no session bus announced, keep SDL's D-Bus client from trying to
    // launch one: the attempt fails anyway, costs start-up time and leaks.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    x11_allow_threads();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    if (!start_driver(error)) return false;
    m_started = true;
    SDL_StartTextInput();
    return true;
}

// With no display at all SDL falls back to drivers that show nothing; a
// program nobody can see would wait for ever. Only a driver asked for by
// name is taken as it is. Elsewhere than on X a window must be presentable
// (through a renderer), or nothing
// would ever show.
bool SdlBackend::start_driver(std::string& error) {
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    bool invisible = driver == nullptr || SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0;
    if (invisible && (asked == nullptr || *asked == '\0')) {
        error = "no display (set DISPLAY or WAYLAND_DISPLAY)";
        SDL_Quit();
        return false;
    }
    m_x11 = SDL_strcmp(driver, "x11") == 0;
    // On X the host has a connection of its own: the desktop's scale is
    // read from it, and the repaint thread then works on it.
    _XDisplay* own = m_x11 ? x11_connect() : nullptr;
    m_units.scale = choose_host_scale(own != nullptr ? x11_desktop_scale(own) : 0, 0);
    if (m_x11) {
        handle_x11_errors();
        repainter_start(own);
        return true;
    }
    // For a renderer: loaded once for the whole run, so that the probe's
    // window going does not unload the GL driver again.
    SDL_GL_LoadLibrary(nullptr);
    if (!presenter_probe(0, error)) {
        error = std::string("no window can be presented on the ") + driver + " display: " + error;
        return false;
    }
    return true;
}

void SdlBackend::stop() {
    if (!m_started) return;
    repainter_stop();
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

// The screen as the layer sees it: in its own, unscaled pixels.
POINT SdlBackend::screen_size() {
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(0, &r) != 0) return POINT{640, 480};
    return POINT{m_units.to_layer(r.w), m_units.to_layer(r.h)};
}

// ---------------------------------------------------------------------------
// Host windows

// A press in the caption is the window manager's (or compositor's) to turn
// into a move, so that windows move where the program cannot move them
// itself (Wayland). Without a window manager the layer drags the window.
SDL_HitTestResult hit_test(SDL_Window* window, const SDL_Point* area, void* data) {
    auto* backend = static_cast<SdlBackend*>(data);
    auto* host = static_cast<HostWindow*>(SDL_GetWindowData(window, kHostKey));
    Window* w = host != nullptr ? window_from_handle(host->hwnd) : nullptr;
    if (w == nullptr || !host->window_manager || !w->enabled || GetCapture() != 0) return SDL_HITTEST_NORMAL;
    const HostUnits& u = backend->units();
    POINT screen{w->rect.left + u.to_layer(area->x), w->rect.top + u.to_layer(area->y)};
    return nonclient_hit_test(w, screen) == HTCAPTION ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

void SdlBackend::window_created(Window* w) {
    w->host = new HostWindow{w->handle};
}

// A window owned by another of the program's windows is its dialog: kept
// above it only, with no task-list entry of its own. A topmost window with
// no owner stays above every other.
void SdlBackend::open_host_window(Window* w, HostWindow& host) {
    SDL_Window* owner = sdl_window(window_from_handle(w->owner));
    Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    if (owner != nullptr)
        flags |= SDL_WINDOW_SKIP_TASKBAR;
    else if (w->exstyle & WS_EX_TOPMOST)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    int width = std::max(1, w->rect.right - w->rect.left);
    int height = std::max(1, w->rect.bottom - w->rect.top);
    host.window =
        SDL_CreateWindow(latin1_to_utf8(w->text).c_str(), m_units.to_host(w->rect.left),
                         m_units.to_host(w->rect.top), m_units.to_host(width), m_units.to_host(height), flags);
    std::string error = host.window == nullptr ? SDL_GetError() : "";
    if (host.window != nullptr && !presenter_open(host, m_units, error)) {
        SDL_DestroyWindow(host.window);
        host.window = nullptr;
    }
    if (host.window == nullptr) {
        std::fprintf(stderr, "win16: fatal: no window system: a window cannot be presented: %s\n", error.c_str());
        std::exit(1);
    }
    SDL_SetWindowData(host.window, kHostKey, &host);
    SDL_SetWindowHitTest(host.window, hit_test, this);
    if (owner != nullptr) {
        SDL_SetWindowModalFor(host.window, owner);
        x11_mark_dialog(host.window);
    }
    if (host.icon != nullptr) SDL_SetWindowIcon(host.window, host.icon);
    host.xid = x11_window_id(host.window);
    host.window_manager = !m_x11 || x11_window_manager_running(host.window);
}

// Shows the SDL window; the active window of the program also gets the
// keyboard focus, which nobody else hands out without a window manager.
void SdlBackend::map_host_window(Window* w, HostWindow& host) {
    if (host.window == nullptr) open_host_window(w, host);
    SDL_ShowWindow(host.window);
    host.mapped = true;
    apply_cursor();
    if (GetActiveWindow() == w->handle) give_input_focus(w, host);
}

// On X the map is done when SDL_ShowWindow returns, and the window's first
// picture, presented whole right after it, covers every expose the map
// made: those already fetched would only present the same picture again.
// Any that arrive later are presented as ever.
void SdlBackend::drop_exposes_of_the_map(HostWindow& host) {
    if (!m_x11) return;
    SDL_PumpEvents();
    Uint32 id = SDL_GetWindowID(host.window);
    SDL_FilterEvents(
        [](void* data, SDL_Event* e) {
            bool exposed = e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_EXPOSED;
            return exposed && e->window.windowID == *static_cast<Uint32*>(data) ? 0 : 1;
        },
        &id);
}

void SdlBackend::give_input_focus(Window* w, HostWindow& host) {
    if (!host.mapped || !w->visible) return;
    SDL_RaiseWindow(host.window);
    SDL_SetWindowInputFocus(host.window);
}

// Nothing is shown until the window's first finished picture is presented.
// A hidden window gives up its SDL window, to be made afresh at its next
// show: a compositor then hands the keyboard to the window below, as it
// does for a window gone, but not for one merely unmapped (weston).
void SdlBackend::window_shown(Window* w, bool shown) {
    HostWindow* host = host_of(w);
    if (host == nullptr || shown) return;
    close_host_window(*host);
}

void SdlBackend::close_host_window(HostWindow& host) {
    if (host.window == nullptr) return;
    repainter_forget(host.xid);
    presenter_close(host);
    SDL_DestroyWindow(host.window);
    host.window = nullptr;
    host.xid = 0;
    host.mapped = false;
}

void SdlBackend::window_moved(Window* w) {
    SDL_Window* window = sdl_window(w);
    if (window == nullptr || m_moving_from_host) return;
    SDL_SetWindowPosition(window, m_units.to_host(w->rect.left), m_units.to_host(w->rect.top));
    SDL_SetWindowSize(window, m_units.to_host(std::max(1, w->rect.right - w->rect.left)),
                      m_units.to_host(std::max(1, w->rect.bottom - w->rect.top)));
}

void SdlBackend::window_title_changed(Window* w) {
    if (SDL_Window* window = sdl_window(w)) SDL_SetWindowTitle(window, latin1_to_utf8(w->text).c_str());
}

// The icon's colours with its mask as transparency; kept for a window whose
// SDL window is still to be made.
void SdlBackend::window_icon_changed(Window* w, const GdiObject* icon) {
    HostWindow* host = host_of(w);
    if (host == nullptr || icon == nullptr || icon->bitmap.width <= 0 || icon->bitmap.height <= 0) return;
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
    if (host->icon != nullptr) SDL_FreeSurface(host->icon);
    host->icon = s;
    if (host->window != nullptr) SDL_SetWindowIcon(host->window, s);
}

void SdlBackend::window_raised(Window* w) {
    if (HostWindow* host = host_of(w)) give_input_focus(w, *host);
}

void SdlBackend::window_destroyed(Window* w) {
    HostWindow* host = host_of(w);
    if (host == nullptr) return;
    close_host_window(*host);
    if (host->icon != nullptr) SDL_FreeSurface(host->icon);
    delete host;
    w->host = nullptr;
}

// The layer presents a window only once its picture is finished; the first
// such present makes and maps the SDL window.
void SdlBackend::present(Window* w) {
    HostWindow* host = host_of(w);
    if (host == nullptr || !w->visible || w->surface == nullptr) return;
    if (!host->mapped) {
        map_host_window(w, *host);
        drop_exposes_of_the_map(*host);
    }
    presenter_show(*host, *w->surface, m_units.scale);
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
    return POINT{w->rect.left + m_units.to_layer(x), w->rect.top + m_units.to_layer(y)};
}

// The window manager moved the window (a caption drag): the layer follows.
// Only X reports where windows are.
void SdlBackend::host_moved(Window* w, int x, int y) {
    if (!m_x11) return;
    int left = m_units.to_layer(x), top = m_units.to_layer(y);
    if (left == w->rect.left && top == w->rect.top) return;
    m_moving_from_host = true;
    MoveWindow(w->handle, left, top, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top, FALSE);
    m_moving_from_host = false;
}

void SdlBackend::handle_window_event(const SDL_WindowEvent& e) {
    Window* w = window_for(e.windowID);
    if (w == nullptr) return;
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE:
            input_close(w->handle);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            if (host_of(w)->mapped) presenter_expose(*host_of(w), *w->surface, m_units.scale);
            break;
        case SDL_WINDOWEVENT_MOVED:
            host_moved(w, e.data1, e.data2);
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
        case SDL_QUIT:
            // With no signal handlers of SDL's and no quit on closing the
            // last window, SDL asks to quit only for a display gone: the
            // Wayland compositor has closed its end.
            display_lost();
        default:
            break;
    }
}

void SdlBackend::poll() {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0)
        handle_event(e);
}

// The wait has just fetched what the display had; what else SDL queued with
// it is taken without asking the display again.
void SdlBackend::wait() {
    SDL_Event e;
    if (SDL_WaitEvent(&e) == 0) {
        SDL_Delay(10);   // an error from SDL must not turn the wait into a spin
        return;
    }
    handle_event(e);
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        handle_event(e);
}

// ---------------------------------------------------------------------------
// Pointer and capture

// Each shape is loaded when first shown (the wait cursor of a theme can be
// a large animated file, needed only during a change).
SDL_Cursor* SdlBackend::cursor_for(WORD idc) {
    SDL_Cursor*& cursor = idc == IDC_WAIT ? m_wait : idc == IDC_IBEAM ? m_ibeam : m_arrow;
    if (cursor == nullptr)
        cursor = make_cursor(idc == IDC_WAIT    ? SDL_SYSTEM_CURSOR_WAIT
                             : idc == IDC_IBEAM ? SDL_SYSTEM_CURSOR_IBEAM
                                                : SDL_SYSTEM_CURSOR_ARROW);
    return cursor;
}

// SDL shows a cursor only on windows that exist when it is set, so the
// program-wide shape is set again as host windows come and show, and as the
// pointer enters one. Until the pointer is over a window of the program no
// shape is needed, and none is loaded (the wait cursor of start-up).
void SdlBackend::apply_cursor() {
    if (SDL_GetMouseFocus() == nullptr) return;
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
