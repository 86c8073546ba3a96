// Presenting a top-level window's surface in its SDL window: on X
// through a pixmap of the X server's (x11_present.h), which at scale 1
// maps sooner and holds less than SDL's MIT-SHM window surface; else
// through SDL's window surface where the video driver has one (an X visual
// other than plain 24-bit), else through a renderer's streaming texture (a
// driver with none of those); each of the layer's pixels as an N x N block.
#pragma once

#include <SDL2/SDL.h>

#include <string>

#include "internal.h"

namespace win16 {

// The layer's pixels against SDL's window coordinates. SDL's coordinates
// may already carry part of the scale (on Wayland, the output's buffer
// scale); the rest is the host's to apply.
struct HostUnits {
    int scale = 1;     // screen pixels per layer pixel, each way
    int carried = 1;   // of those, what one unit of SDL's window coordinates is

    int to_host(int v) const { return v * scale / carried; }
    int to_layer(int v) const {   // rounds down, negative positions included
        int n = v * carried;
        return n >= 0 ? n / scale : -((-n + scale - 1) / scale);
    }
};

// What the backend keeps for a top-level window (Window::host). The SDL
// window is made only when the window's first finished picture is there,
// at its final size and place.
struct X11Presenter;

struct HostWindow {
    HWND hwnd = 0;
    SDL_Window* window = nullptr;
    X11Presenter* x11 = nullptr;        // on X
    SDL_Renderer* renderer = nullptr;   // only where no window surface is to be had
    SDL_Texture* texture = nullptr;
    SDL_Surface* icon = nullptr;   // kept until the SDL window exists
    unsigned long xid = 0;         // the X window, 0 elsewhere
    bool mapped = false;           // shown by the host
    bool window_manager = false;   // someone else moves windows (a compositor, an X window manager)
};

// Gets a new, hidden SDL window ready to be presented; false, with the
// reason, when it can be presented no way.
bool presenter_open(HostWindow& host, const HostUnits& units, std::string& error);
void presenter_close(HostWindow& host);
// Shows the surface in the window, each pixel as a scale x scale block.
void presenter_show(HostWindow& host, const Surface& surface, int scale);
// The host says the window's contents were lost: shown again.
void presenter_expose(HostWindow& host, const Surface& surface, int scale);
// Whether the current video driver can present a window at all (a hidden
// one-pixel window is made and dropped, never shown); the reason when it
// cannot.
bool presenter_probe(Uint32 window_flags, std::string& error);

}   // namespace win16
