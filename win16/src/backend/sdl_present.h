// Presenting a top-level window's surface in its SDL window on X: through
// the window's background, a pixmap the X server keeps (x11_present.h);
// each of the layer's pixels as an N x N block.
#pragma once

#include <SDL2/SDL.h>

#include <string>

#include "internal.h"

namespace win16 {

// The layer's pixels against SDL's window coordinates, which on X are the
// screen's pixels.
struct HostUnits {
    int scale = 1;   // screen pixels per layer pixel, each way

    int to_host(int v) const { return v * scale; }
    int to_layer(int v) const {   // rounds down, negative positions included
        return v >= 0 ? v / scale : -((-v + scale - 1) / scale);
    }
};

// What the backend keeps for a top-level window (Window::host). The SDL
// window is made only when the window's first finished picture is there,
// at its final size and place.
struct X11Presenter;

struct HostWindow {
    HWND hwnd = 0;
    SDL_Window* window = nullptr;
    X11Presenter* x11 = nullptr;       // its X pixmap and connection, once the SDL window is made
    const GdiObject* icon = nullptr;   // the class icon, kept until the SDL window exists
    bool mapped = false;               // shown by the host
    bool window_manager = false;       // an X window manager moves windows
};

// Gets a new, hidden SDL window ready to be presented; false, with the
// reason, when it can be presented no way.
bool presenter_open(HostWindow& host, std::string& error);
void presenter_close(HostWindow& host);
// The whole picture, each pixel a scale x scale block: on X before the
// window is mapped, so that it comes up with it.
void presenter_show(HostWindow& host, const Surface& surface, int scale);
// The part of the picture drawn afresh (surface coordinates).
void presenter_present(HostWindow& host, const Surface& surface, const RECT& damaged, int scale);

}   // namespace win16
