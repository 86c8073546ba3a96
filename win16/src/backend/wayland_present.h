// Presenting a top-level window on Wayland through plain shared-memory
// buffers (wl_shm) attached to SDL's own wl_surface: no renderer, so no
// EGL or GL stack is ever loaded. Its objects live on an event queue of
// their own, so SDL's dispatching of the default queue is left alone.
#pragma once

#include <cstdint>
#include <string>

#include "internal.h"

struct SDL_Window;

namespace win16 {

struct WaylandPresenter;

// The SDL window flags that keep EGL out of a Wayland window: SDL_WINDOW_VULKAN
// once the empty Vulkan loader (empty_vulkan_loader.cpp) is SDL's Vulkan
// library, else none, and SDL then loads EGL for each window. Called once,
// before the first window.
std::uint32_t wayland_window_flags();

// Gets ready to present in the window; nullptr with error empty when the
// window is not on Wayland, nullptr with the reason when the compositor
// cannot be presented to this way.
WaylandPresenter* wayland_presenter_open(SDL_Window* window, std::string& error);
void wayland_presenter_close(WaylandPresenter* presenter);

// Shows the surface in a buffer of width x height pixels, each of its
// pixels as a scale x scale block; buffer_scale buffer pixels make one unit
// of the window's own coordinates (width and height are multiples of it).
void wayland_presenter_show(WaylandPresenter* presenter, const Surface& s, int scale, int width, int height,
                            int buffer_scale);

}   // namespace win16
