// The end of the program when its display goes away, for every host: apart
// from internal.h so that the X host's Xlib file can take it too (Xlib's
// names clash with the layer's).
#pragma once

namespace win16 {

// The display went away (an X server, a Wayland compositor): a line on
// standard error and the process ends at once with status 1, running no
// clean-up that would talk to the dead connection.
[[noreturn]] void display_lost();

}   // namespace win16
