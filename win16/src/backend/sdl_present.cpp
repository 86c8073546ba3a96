// Presenting through SDL's windows (see sdl_present.h).
#include "backend/sdl_present.h"

#include "backend/pixel_scale.h"
#include "backend/wayland_present.h"
#include "backend/x11_present.h"

namespace win16 {

namespace {

// The buffer covers the window exactly: its size in SDL's coordinates,
// times what one unit of those is in buffer pixels.
void show_on_wayland(HostWindow& host, const Surface& s, int scale) {
    int w = 0, h = 0;
    SDL_GetWindowSize(host.window, &w, &h);
    wayland_presenter_show(host.wayland, s, scale, w * host.buffer_scale, h * host.buffer_scale,
                           host.buffer_scale);
}

Picture picture_of(const Surface& s) {
    return Picture{s.pixels.data(), s.width, s.height};
}

}   // namespace

bool presenter_open(HostWindow& host, const HostUnits& units, std::string& error) {
    host.wayland = wayland_presenter_open(host.window, error);
    host.buffer_scale = units.carried;
    if (host.wayland != nullptr) return true;
    if (!error.empty()) return false;
    host.x11 = x11_presenter_open(host.window, error);
    return host.x11 != nullptr;
}

void presenter_close(HostWindow& host) {
    wayland_presenter_close(host.wayland);
    host.wayland = nullptr;
    x11_presenter_close(host.x11);
    host.x11 = nullptr;
}

void presenter_show(HostWindow& host, const Surface& s, int scale) {
    if (host.window == nullptr || s.width <= 0 || s.height <= 0) return;
    if (host.wayland != nullptr) return show_on_wayland(host, s, scale);
    int w = 0, h = 0;
    SDL_GetWindowSize(host.window, &w, &h);
    x11_presenter_show(host.x11, picture_of(s), scale, w, h);
}

void presenter_present(HostWindow& host, const Surface& s, const RECT& damaged, int scale) {
    if (host.window == nullptr || s.width <= 0 || s.height <= 0) return;
    if (host.wayland != nullptr) return show_on_wayland(host, s, scale);
    int w = 0, h = 0;
    SDL_GetWindowSize(host.window, &w, &h);
    x11_presenter_present(host.x11, picture_of(s), scale, w, h,
                          PixelArea{damaged.left, damaged.top, damaged.right, damaged.bottom});
}

bool presenter_probe(Uint32 window_flags, std::string& error) {
    HostWindow probe;
    probe.window = SDL_CreateWindow("", 0, 0, 1, 1, window_flags | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    if (probe.window == nullptr) {
        error = SDL_GetError();
        return false;
    }
    bool ok = presenter_open(probe, HostUnits{}, error);
    presenter_close(probe);
    SDL_DestroyWindow(probe.window);
    return ok;
}

}   // namespace win16
