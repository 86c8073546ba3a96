// What the SDL host asks the Wayland compositor itself, kept apart from the
// layer's names.
#pragma once

namespace win16 {

// The largest scale among the compositor's outputs (WAYLAND_DISPLAY); 0 when
// there is no compositor to ask.
int wayland_output_scale();

}   // namespace win16
