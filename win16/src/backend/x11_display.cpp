// The SDL host's direct uses of Xlib: what happens when the display is
// lost, the desktop's scale, the window manager and dialog hints, the
// window icon, the bell.
#include "backend/x11_display.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend/display_lost.h"
#include "backend/png_decode.h"

namespace win16 {
namespace {

int on_display_lost(Display*) {
    display_lost();
}

// A request that named a window the server no longer knows (one just
// destroyed, say) is harmless; Xlib's default would end the program for it.
// Other protocol errors are reported and the program goes on.
int on_protocol_error(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow) return 0;
    char text[128] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "win16: X error ignored: %s (request %d)\n", text, error->request_code);
    return 0;
}

struct X11Target {
    Display* display = nullptr;
    ::Window window = 0;
};

X11Target target_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    return {info.info.x11.display, info.info.x11.window};
}

// The window a _NET_SUPPORTING_WM_CHECK property of `on` names, 0 if none.
::Window wm_check_window(Display* display, ::Window on) {
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window named = 0;
    if (XGetWindowProperty(display, on, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr && format == 32 && count == 1)
        named = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
    if (data != nullptr) XFree(data);
    return named;
}

}   // namespace

void handle_x11_errors() {
    XSetIOErrorHandler(on_display_lost);
    XSetErrorHandler(on_protocol_error);
}

void x11_bell(SDL_Window* window) {
    X11Target t = target_of(window);
    if (t.display == nullptr) return;
    XBell(t.display, 0);
    XFlush(t.display);
}

Display* x11_connect() {
    return XOpenDisplay(nullptr);
}

void x11_disconnect(Display* display) {
    if (display != nullptr) XCloseDisplay(display);
}

int x11_desktop_scale(Display* display) {
    int scale = 0;
    if (const char* resources = XResourceManagerString(display)) {
        XrmInitialize();
        XrmDatabase db = XrmGetStringDatabase(resources);
        char* type = nullptr;
        XrmValue value{};
        if (db != nullptr && XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr)
            scale = static_cast<int>(std::strtod(value.addr, nullptr) / 96.0);
        if (db != nullptr) XrmDestroyDatabase(db);
    }
    return scale;
}

void x11_sync(SDL_Window* window) {
    X11Target t = target_of(window);
    if (t.display != nullptr) XSync(t.display, False);
}

bool x11_window_manager_running(SDL_Window* window) {
    X11Target t = target_of(window);
    if (t.display == nullptr) return false;
    ::Window named = wm_check_window(t.display, DefaultRootWindow(t.display));
    return named != 0 && wm_check_window(t.display, named) == named;
}

void x11_mark_dialog(SDL_Window* window) {
    X11Target t = target_of(window);
    if (t.display == nullptr) return;
    Atom type = XInternAtom(t.display, "_NET_WM_WINDOW_TYPE", False);
    Atom dialog = XInternAtom(t.display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(t.display, t.window, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&dialog), 1);
    // Before the map the window sets its states itself; a window manager
    // reads them when it maps it.
    Atom state = XInternAtom(t.display, "_NET_WM_STATE", False);
    Atom modal = XInternAtom(t.display, "_NET_WM_STATE_MODAL", False);
    XChangeProperty(t.display, t.window, state, XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<unsigned char*>(&modal), 1);
    XFlush(t.display);
}

// Each image goes to the property a slice at a time, as it is read, so that
// neither the image nor what Xlib is handed (a long a pixel) is ever held
// whole. An image that breaks off is made up with transparent pixels, so
// that the property still reads as whole images.
void x11_set_window_icon(SDL_Window* window, const std::vector<std::span<const std::uint8_t>>& pngs) {
    constexpr std::size_t kSlice = 4096;   // pixels a request
    X11Target t = target_of(window);
    if (t.display == nullptr) return;
    Atom icon = XInternAtom(t.display, "_NET_WM_ICON", False);
    int mode = PropModeReplace;
    std::vector<unsigned long> slice;
    auto send = [&] {
        XChangeProperty(t.display, t.window, icon, XA_CARDINAL, 32, mode,
                        reinterpret_cast<unsigned char*>(slice.data()), static_cast<int>(slice.size()));
        mode = PropModeAppend;
        slice.clear();
    };
    for (std::span<const std::uint8_t> png : pngs) {
        std::size_t owed = 0;   // pixels of the image still to come
        int width = 0;
        auto size = [&](int w, int h) {
            width = w;
            owed = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
            slice = {static_cast<unsigned long>(w), static_cast<unsigned long>(h)};
        };
        auto row = [&](const std::uint32_t* pixels) {
            slice.insert(slice.end(), pixels, pixels + width);
            owed -= static_cast<std::size_t>(width);
            if (slice.size() >= kSlice) send();
        };
        if (!read_png(png, size, row)) slice.insert(slice.end(), owed, 0);
        if (!slice.empty()) send();
    }
    XFlush(t.display);
}

}   // namespace win16
