// What the SDL host needs of Xlib itself, kept apart: Xlib's names would
// clash with the layer's own.
#pragma once

struct SDL_Window;

namespace win16 {

// When the X server goes away, ends the process at once with status 1
// instead of letting Xlib's exit() run clean-up that talks to the dead
// connection and aborts; and keeps a harmless protocol error (a request
// for a window already gone) from ending the program.
void handle_x11_errors();

// Rings the bell of the X display the window is on; nothing on another
// kind of display.
void x11_bell(SDL_Window* window);

}   // namespace win16
