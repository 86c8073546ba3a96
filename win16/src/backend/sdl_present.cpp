// Presenting through SDL's windows on X (see sdl_present.h).
#include "backend/sdl_present.h"

#include "backend/pixel_scale.h"
#include "backend/x11_present.h"

namespace win16 {

namespace {

// Ties an SDL window to the X presenter: opening stores the presenter in the HostWindow, showing
// and presenting lend it the surface's pixels with the window's current size, and closing clears
// it again.
Picture picture_of(const Surface& s) {
    return Picture{s.pixels.data(), s.width, s.height};
}

}   // namespace

bool presenter_open(HostWindow& host, std::string& error) {
    host.x11 = x11_presenter_open(host.window, error);
    return host.x11 != nullptr;
}

void presenter_close(HostWindow& host) {
    x11_presenter_close(host.x11);
    // Cleared so that the host keeps no pointer to a closed presenter.
    host.x11 = nullptr;
}

void presenter_show(HostWindow& host, const Surface& s, int scale) {
    if (host.window == nullptr || s.width <= 0 || s.height <= 0) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(host.window, &w, &h);
    x11_presenter_show(host.x11, picture_of(s), scale, w, h);
}

void presenter_present(HostWindow& host, const Surface& s, const RECT& damaged, int scale) {
    if (host.window == nullptr || s.width <= 0 || s.height <= 0) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(host.window, &w, &h);
    // The damaged edges stay in surface pixels, since the scale goes separately: 10 to 20 is
    // passed as 10 to 20 at scale 2 too.
    x11_presenter_present(host.x11, picture_of(s), scale, w, h,
                          PixelArea{damaged.left, damaged.top, damaged.right, damaged.bottom});
}

}   // namespace win16
