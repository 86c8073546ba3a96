// The compositor's outputs: the largest scale among them, which the host
// draws at, and the first one's size, which the layer takes for the screen.
// Both are read at start; the scale is whole, as wl_output gives it.
//
// Left out: an output's scale or mode changing while the program runs, and
// outputs plugged in later.
#pragma once

#include <wayland-client.h>

#include <cstdint>

namespace win16::wayland {

// Binds an output the registry offers; its scale and mode go into the
// globals as its events come.
void bind_output(wl_registry* registry, std::uint32_t name, std::uint32_t version);
// Lets every output go, as the connection ends.
void release_outputs();

}   // namespace win16::wayland
