// The desktop's clipboard through wl_data_device, and the primary
// selection (what was last selected anywhere) through the primary-selection
// protocol where the compositor offers it: the middle button pastes it into
// the field under the pointer. A paste waits at most a second for the
// owner's text: a silent owner costs the paste and nothing else.
//
// Left out: drag and drop; giving the primary selection (the program's
// only fields are password fields, which give nothing out).
#pragma once

#include <wayland-client.h>

#include <cstddef>

#include "internal.h"

namespace win16::wayland {

void selection_start(wl_seat* seat);
void selection_stop();
// As Backend::read_clipboard and write_clipboard.
long read_clipboard(char* out, std::size_t size);
void write_clipboard(const char* utf8);
// A middle click at a point of the screen: the edit field under it takes
// the focus and the caret there, and the primary selection is pasted.
void paste_primary_at(POINT screen);

}   // namespace win16::wayland
