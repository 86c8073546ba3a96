// How many screen pixels the SDL host shows each of the layer's pixels as.
#pragma once

namespace win16 {

// KELVORA_SCALE when set to a whole number from 1 to 8; else the desktop's
// own scale: GDK_SCALE, then (on X) Xft.dpi / 96 rounded down, then the
// Wayland outputs' scale as the caller asked the compositor (0 off Wayland);
// else 1.
int choose_host_scale(bool on_x11, int wayland_scale);

}   // namespace win16
