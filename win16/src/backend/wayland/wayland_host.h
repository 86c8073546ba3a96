// The layer's own Wayland host: libwayland-client, the stable xdg-shell,
// xkbcommon and libwayland-cursor, every window drawn whole by the layer
// into shared memory. No EGL, GL or Vulkan library is loaded.
#pragma once

#include <memory>

#include "internal.h"

namespace win16 {

std::unique_ptr<Backend> make_wayland_backend();

}   // namespace win16
