// The pointer: motion and the left button as the layer's mouse input, a
// press on a caption handed to the compositor to move the window, the
// middle button pasting the primary selection, and the program's one
// pointer shape from the cursor theme (XCURSOR_THEME, XCURSOR_SIZE) at the
// output's scale, loaded when the pointer first comes over a window.
//
// Left out: animated cursors (the first picture of each shows), the wheel,
// the right button.
#pragma once

#include <wayland-client.h>

#include "internal.h"

namespace win16::wayland {

void pointer_start(wl_seat* seat);
void pointer_stop();
// At the end: the cursors go too.
void pointer_finish();
// The program-wide shape: IDC_ARROW, IDC_WAIT or IDC_IBEAM.
void pointer_set_shape(WORD idc);

}   // namespace win16::wayland
