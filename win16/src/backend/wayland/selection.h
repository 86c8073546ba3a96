// The desktop's clipboard through wl_data_device, and the primary
// selection (what was last selected anywhere) through the primary-selection
// protocol where the compositor offers it (the layer pastes it where the
// middle button is pressed). A paste waits at most a second for the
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
ClipboardRead read_clipboard(Selection which, char* out, std::size_t size, std::size_t& length);
void write_clipboard(const char* utf8);

}   // namespace win16::wayland
