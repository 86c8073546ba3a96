// The SDL2 host: each top-level window is a borderless SDL window of exactly
// its outer size at its position (the layer draws its own frame and
// caption), made when its first picture is finished and presented as
// sdl_present.cpp does. SDL events become the layer's input in one
// function, with a lookup table for keys. Positions and sizes go through
// HostUnits, so that a dense screen shows each layer pixel as N x N. On X
// the host has a connection of its own beside SDL's, for the desktop's
// scale and for reading the clipboard; SDL itself is kept off the session
// bus.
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
#include "backend/x11_selection.h"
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
    void show(Window* w) override;
    void present(Window* w, const RECT& damaged) override;
    void close(Window* w) override;
    void window_created(Window* w) override;
    void window_moved(Window* w) override;
    void window_title_changed(Window* w) override;
    void window_icon_changed(Window* w, const GdiObject* icon) override;
    void window_raised(Window* w) override;
    void window_destroyed(Window* w) override;
    void poll() override;
    void wait() override;
    void set_cursor(WORD idc) override;
    void capture_changed(bool captured) override;
    Waker thread_waker() override;
    ClipboardRead read_clipboard(Selection which, char* out, std::size_t size, std::size_t& length) override;
    void write_clipboard(const char* utf8) override;
    void beep() override;

    const HostUnits& units() const { return m_units; }

private:
    bool start_driver(std::string& error);
    void open_host_window(Window* w, HostWindow& host);
    void map_host_window(Window* w, HostWindow& host);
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
    _XDisplay* m_own = nullptr;            // the host's own X connection
    unsigned long m_clipboard_owner = 0;   // SDL's window that holds what we put on the clipboard
    bool m_moving_from_host = false;       // a move the window manager made, told to the layer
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

// The uppermost of the program's windows that SDL has made; null if none.
SDL_Window* uppermost_sdl_window() {
    auto order = top_levels_in_z_order();
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (SDL_Window* window = sdl_window(*it)) return window;
    return nullptr;
}

// SDL is kept off the session bus while it starts, the only time it would
// look for one: there it would only serve input methods over D-Bus (a
// password field has no use for one; XIM still serves those that need it)
// and keep the screen saver from starting; and a bus that takes the
// connection and never answers would stop the start for ever inside
// SDL_Init. The bus is announced again afterwards, for the accessibility
// bridge.
class SessionBusHidden {
public:
    SessionBusHidden() {
        const char* announced = std::getenv(kVariable);
        m_had = announced != nullptr;
        if (m_had) m_address = announced;
        setenv(kVariable, "disabled:", 1);
    }
    ~SessionBusHidden() {
        if (m_had)
            setenv(kVariable, m_address.c_str(), 1);
        else
            unsetenv(kVariable);
    }
    SessionBusHidden(const SessionBusHidden&) = delete;
    SessionBusHidden& operator=(const SessionBusHidden&) = delete;

private:
    static constexpr const char* kVariable = "DBUS_SESSION_BUS_ADDRESS";
    bool m_had = false;
    std::string m_address;
};

// ---------------------------------------------------------------------------
// Starting and stopping

bool SdlBackend::start(std::string& error) {
    // Before any window exists: let the first click on an unfocused window
    // count, leave the compositor alone, let the screen saver start as it
    // would (a program waiting for a password must not keep a screen from
    // locking), and let the usual signals end the process.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SessionBusHidden hidden;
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
// name is taken as it is, and it must be X11: this host presents only
// there (the Wayland host is the layer's own).
bool SdlBackend::start_driver(std::string& error) {
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    bool invisible = driver == nullptr || SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0;
    if (invisible && (asked == nullptr || *asked == '\0')) {
        error = "no display (set DISPLAY or WAYLAND_DISPLAY)";
        SDL_Quit();
        return false;
    }
    if (SDL_strcmp(driver, "x11") != 0) {
        error =
            std::string("no window can be presented on the ") + driver + " display (this host presents on X11)";
        SDL_Quit();
        return false;
    }
    m_own = x11_connect();
    m_units.scale = choose_host_scale(m_own != nullptr ? x11_desktop_scale(m_own) : 0, 0);
    handle_x11_errors();
    return true;
}

void SdlBackend::stop() {
    if (!m_started) return;
    for (SDL_Cursor* c : {m_arrow, m_wait, m_ibeam})
        if (c != nullptr) SDL_FreeCursor(c);
    m_arrow = m_wait = m_ibeam = nullptr;
    x11_disconnect(m_own);
    m_own = nullptr;
    // No SDL_Quit at the end of the process: on X it puts Xlib's default
    // error handler back and then closes its connections, and an error
    // still on its way (a wake-up SDL sent to a window already destroyed)
    // would then end an orderly exit with status 1. The display server
    // frees everything of SDL's when the process goes.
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

// A press in the caption is the window manager's to turn into a move.
// Without a window manager the layer drags the window.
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
    if (host.window != nullptr && !presenter_open(host, error)) {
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
    host.window_manager = x11_window_manager_running(host.window);
}

// Shows the SDL window; the active window of the program also gets the
// keyboard focus, which nobody else hands out without a window manager.
void SdlBackend::map_host_window(Window* w, HostWindow& host) {
    SDL_ShowWindow(host.window);
    host.mapped = true;
    apply_cursor();
    if (GetActiveWindow() == w->handle) give_input_focus(w, host);
}

void SdlBackend::give_input_focus(Window* w, HostWindow& host) {
    if (!host.mapped || !w->visible) return;
    SDL_RaiseWindow(host.window);
    SDL_SetWindowInputFocus(host.window);
}

// The SDL window is made and mapped with the window's first finished
// picture, which is the X window's background before the map, so that the
// server shows it from the first moment.
void SdlBackend::show(Window* w) {
    HostWindow* host = host_of(w);
    if (host == nullptr || !w->visible || w->surface == nullptr) return;
    if (host->window == nullptr) open_host_window(w, *host);
    presenter_show(*host, *w->surface, m_units.scale);
    map_host_window(w, *host);
    // The icon is not drawn in the window: it follows the map, which it
    // would hold back by over a millisecond. Window managers take it up
    // when it comes.
    if (host->icon != nullptr) x11_set_window_icon(host->window, host->icon->png_images);
}

void SdlBackend::present(Window* w, const RECT& damaged) {
    HostWindow* host = host_of(w);
    if (host == nullptr || !host->mapped || !w->visible || w->surface == nullptr) return;
    presenter_present(*host, *w->surface, damaged, m_units.scale);
}

// A hidden window gives up its SDL window, to be made afresh at its next
// show: a compositor then hands the keyboard to the window below, as it
// does for a window gone, but not for one merely unmapped (weston).
void SdlBackend::close(Window* w) {
    if (HostWindow* host = host_of(w)) close_host_window(*host);
}

void SdlBackend::close_host_window(HostWindow& host) {
    if (host.window == nullptr) return;
    presenter_close(host);
    SDL_DestroyWindow(host.window);
    host.window = nullptr;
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

// The window icon: the icon's PNG images, in the desktop icon's sizes (a
// resource icon lives for the whole run); kept for a window whose SDL
// window is still to be made. An icon without them gives the window none.
void SdlBackend::window_icon_changed(Window* w, const GdiObject* icon) {
    HostWindow* host = host_of(w);
    if (host == nullptr || icon == nullptr || icon->png_images.empty()) return;
    host->icon = icon;
    if (host->window != nullptr) x11_set_window_icon(host->window, icon->png_images);
}

void SdlBackend::window_raised(Window* w) {
    if (HostWindow* host = host_of(w)) give_input_focus(w, *host);
}

void SdlBackend::window_destroyed(Window* w) {
    HostWindow* host = host_of(w);
    if (host == nullptr) return;
    close_host_window(*host);
    delete host;
    w->host = nullptr;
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
void SdlBackend::host_moved(Window* w, int x, int y) {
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
            if (Window* w = window_for(e.button.windowID)) {
                POINT at = on_screen(w, e.button.x, e.button.y);
                bool down = e.type == SDL_MOUSEBUTTONDOWN;
                if (e.button.button == SDL_BUTTON_LEFT) input_mouse_button(at, down);
                if (e.button.button == SDL_BUTTON_MIDDLE) input_middle_button(at, down);
            }
            break;
        case SDL_WINDOWEVENT:
            handle_window_event(e.window);
            break;
        case SDL_QUIT:
            // With no signal handlers of SDL's and no quit on closing the
            // last window, SDL asks to quit only for a display gone.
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
ClipboardRead read_through_sdl(char* out, std::size_t size, std::size_t& length) {
    length = 0;
    if (size == 0) return ClipboardRead::Empty;
    char* text = SDL_GetClipboardText();
    if (text == nullptr) return ClipboardRead::Empty;
    std::size_t all = std::strlen(text);
    length = std::min(all, size - 1);
    std::memcpy(out, text, length);
    out[length] = 0;
    explicit_bzero(text, all);
    SDL_free(text);
    return ClipboardRead::Text;
}

// On X through the host's own connection, within a bounded time, unless the
// clipboard is still what the program put there: SDL answers for that
// only as its events are taken, and gives it from its own copy.
ClipboardRead SdlBackend::read_clipboard(Selection which, char* out, std::size_t size, std::size_t& length) {
    bool primary = which == Selection::Primary;
    if (!primary && m_clipboard_owner != 0 && x11_selection_owner(m_own, false) == m_clipboard_owner)
        return read_through_sdl(out, size, length);
    switch (x11_read_selection(m_own, primary, out, size, length)) {
        case SelectionRead::Text:
            return ClipboardRead::Text;
        case SelectionRead::Empty:
            return ClipboardRead::Empty;
        case SelectionRead::Failed:
            break;
    }
    return ClipboardRead::Failed;
}

void SdlBackend::write_clipboard(const char* utf8) {
    SDL_SetClipboardText(utf8);
    x11_sync(uppermost_sdl_window());
    m_clipboard_owner = x11_selection_owner(m_own, false);
}

// SDL has no bell of its own; on X the display's rings.
void SdlBackend::beep() {
    if (SDL_Window* window = uppermost_sdl_window()) x11_bell(window);
}

}   // namespace

std::unique_ptr<Backend> make_sdl_backend() {
    return std::make_unique<SdlBackend>();
}

}   // namespace win16
