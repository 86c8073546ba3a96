// What the SDL host needs of Xlib itself, kept apart: Xlib's names would
// clash with the layer's own.
#pragma once

namespace win16 {

// When the X server goes away, ends the process at once with status 1
// instead of letting Xlib's exit() run clean-up that talks to the dead
// connection and aborts.
void end_on_lost_x11_display();

}   // namespace win16
