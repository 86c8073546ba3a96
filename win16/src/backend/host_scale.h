// How many screen pixels a display host (SDL on X, or Wayland) shows each of
// the layer's pixels as.
#pragma once

namespace win16 {

// KELVORA_SCALE when set to a whole number from 1 to 8; else the desktop's
// own scale: GDK_SCALE, then the X desktop's (Xft.dpi / 96 rounded down, as
// the caller read it; 0 off X or when unset), then the Wayland outputs'
// scale as the caller asked the compositor (0 off Wayland); else 1.
int choose_host_scale(int x11_scale, int wayland_scale);

}   // namespace win16
