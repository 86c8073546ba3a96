// Presenting through SDL (see sdl_present.h). On X the repainter is told
// which pixmap holds each window's picture, for exposes while the program
// is busy.
#include "backend/sdl_present.h"

#include "backend/pixel_scale.h"
#include "backend/x11_present.h"
#include "backend/x11_repaint.h"

namespace win16 {

namespace {

bool plain_32_bit(const SDL_Surface* s) {
    return s->format->format == SDL_PIXELFORMAT_RGB888 || s->format->format == SDL_PIXELFORMAT_ARGB8888;
}

// Any other format of window surface: SDL converts (and stretches) itself.
void blit_converted(SDL_Surface* target, Surface& s, int scale) {
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(s.pixels.data(), s.width, s.height, 32, s.width * 4,
                                                             SDL_PIXELFORMAT_RGB888);
    if (source == nullptr) return;
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_Rect to{0, 0, s.width * scale, s.height * scale};
    if (scale == 1)
        SDL_BlitSurface(source, nullptr, target, nullptr);
    else
        SDL_BlitScaled(source, nullptr, target, &to);
    SDL_FreeSurface(source);
}

void show_on_window_surface(HostWindow& host, const Surface& s, int scale) {
    SDL_Surface* target = SDL_GetWindowSurface(host.window);
    if (target == nullptr) return;
    if (plain_32_bit(target)) {
        SDL_LockSurface(target);
        scale_pixels(target->pixels, target->pitch, target->w, target->h,
                     Picture{s.pixels.data(), s.width, s.height}, scale);
        SDL_UnlockSurface(target);
    } else {
        blit_converted(target, const_cast<Surface&>(s), scale);
    }
    SDL_UpdateWindowSurface(host.window);
}

// The texture is the size of the surface; the renderer stretches it over
// the whole window without smoothing.
void show_through_renderer(HostWindow& host, const Surface& s) {
    int tw = 0, th = 0;
    if (host.texture != nullptr) SDL_QueryTexture(host.texture, nullptr, nullptr, &tw, &th);
    if (host.texture == nullptr || tw != s.width || th != s.height) {
        if (host.texture != nullptr) SDL_DestroyTexture(host.texture);
        host.texture = SDL_CreateTexture(host.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                         s.width, s.height);
        if (host.texture == nullptr) return;
        SDL_SetTextureScaleMode(host.texture, SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(host.texture, SDL_BLENDMODE_NONE);
    }
    SDL_UpdateTexture(host.texture, nullptr, s.pixels.data(), s.width * 4);
    SDL_RenderCopy(host.renderer, host.texture, nullptr, nullptr);
    SDL_RenderPresent(host.renderer);
}

void show_through_pixmap(HostWindow& host, const Surface& s, int scale) {
    int w = 0, h = 0;
    SDL_GetWindowSize(host.window, &w, &h);
    x11_presenter_show(host.x11, Picture{s.pixels.data(), s.width, s.height}, scale, w, h);
}

}   // namespace

bool presenter_open(HostWindow& host, const HostUnits&, std::string& error) {
    host.x11 = x11_presenter_open(host.window);
    if (host.x11 != nullptr) return true;
    if (SDL_GetWindowSurface(host.window) != nullptr) return true;
    host.renderer = SDL_CreateRenderer(host.window, -1, SDL_RENDERER_ACCELERATED);
    if (host.renderer == nullptr) host.renderer = SDL_CreateRenderer(host.window, -1, 0);
    if (host.renderer == nullptr) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

void presenter_close(HostWindow& host) {
    x11_presenter_close(host.x11);
    host.x11 = nullptr;
    if (host.texture != nullptr) SDL_DestroyTexture(host.texture);
    if (host.renderer != nullptr) SDL_DestroyRenderer(host.renderer);
    host.texture = nullptr;
    host.renderer = nullptr;
}

void presenter_show(HostWindow& host, const Surface& s, int scale) {
    if (host.window == nullptr || s.width <= 0 || s.height <= 0) return;
    repainter_present(host.xid, [&] {
        PresentedPixmap shown;
        if (host.x11 != nullptr) {
            show_through_pixmap(host, s, scale);
            shown.pixmap = x11_presenter_pixmap(host.x11, shown.width, shown.height);
        } else if (host.renderer != nullptr)
            show_through_renderer(host, s);
        else
            show_on_window_surface(host, s, scale);
        return shown;
    });
}

// On X the X server still has the picture in its pixmap.
void presenter_expose(HostWindow& host, const Surface& s, int scale) {
    if (x11_presenter_repaint(host.x11)) return;
    presenter_show(host, s, scale);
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
