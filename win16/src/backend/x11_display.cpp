// The SDL host's uses of Xlib: what happens when the display is lost, and
// the bell.
#include "backend/x11_display.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

namespace win16 {
namespace {

int on_display_lost(Display*) {
    static const char message[] = "win16: the connection to the display was lost\n";
    ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
    (void)ignored;
    _exit(1);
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

}   // namespace

void handle_x11_errors() {
    XSetIOErrorHandler(on_display_lost);
    XSetErrorHandler(on_protocol_error);
}

void x11_bell(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    XBell(info.info.x11.display, 0);
    XFlush(info.info.x11.display);
}

}   // namespace win16
