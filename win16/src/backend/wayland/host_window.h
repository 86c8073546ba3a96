// What the Wayland host keeps for each top-level window (Window::host), and
// the units between the layer's pixels and the compositor's: the layer's
// pixel is scale x scale buffer pixels, buffer_scale of which make one unit
// of the surface's own coordinates (the output's scale; scale is a whole
// multiple of it).
#pragma once

#include <cmath>

#include "backend/wayland/shm_buffers.h"
#include "backend/wayland/toplevel.h"
#include "internal.h"

namespace win16::wayland {

struct Units {
    int scale = 1;
    int buffer_scale = 1;

    int to_surface(int layer) const { return layer * scale / buffer_scale; }
    // A position in surface units, rounded down to the layer pixel under it.
    int to_layer(double surface) const { return static_cast<int>(std::floor(surface * buffer_scale / scale)); }
};

struct HostWindow {
    HWND hwnd = 0;
    Toplevel toplevel;   // made at the window's first present, gone when it is hidden
    BufferSet buffers;
    bool picture_waiting = false;   // to be shown once configured or a buffer is released
};

const Units& units();
HostWindow* host_of(Window* w);
// The layer's window whose toplevel surface this is, null for another.
Window* window_of_surface(wl_surface* surface);
// A point in a window's surface, in the layer's screen coordinates.
POINT on_screen(Window* w, double x, double y);

}   // namespace win16::wayland
