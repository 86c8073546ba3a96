// What the SDL host needs of Xlib itself, kept apart: Xlib's names would
// clash with the layer's own.
#pragma once

struct SDL_Window;
struct _XDisplay;   // Xlib's Display

namespace win16 {

// Lets the host's repaint thread use Xlib beside SDL; before any other
// Xlib call of the process.
void x11_allow_threads();

// The display went away (an X server, a Wayland compositor): a line on
// standard error and the process ends at once with status 1, running no
// clean-up that would talk to the dead connection.
[[noreturn]] void display_lost();

// When the X server goes away, display_lost instead of Xlib's exit(),
// whose clean-up aborts; and keeps a harmless protocol error (a request
// for a window already gone) from ending the program.
void handle_x11_errors();

// Rings the bell of the X display the window is on; nothing on another
// kind of display.
void x11_bell(SDL_Window* window);

// A connection of the host's own to the display SDL is on, beside SDL's;
// null when it cannot be opened.
_XDisplay* x11_connect();

// Xft.dpi / 96, rounded down, from the resource database the connection
// was given; 0 when the display sets none.
int x11_desktop_scale(_XDisplay* display);

// The X window behind an SDL window; 0 when it is not on X.
unsigned long x11_window_id(SDL_Window* window);

// Whether a window manager runs on the window's screen
// (_NET_SUPPORTING_WM_CHECK names a window that names itself).
bool x11_window_manager_running(SDL_Window* window);

// Marks a window not yet mapped as a dialog (_NET_WM_WINDOW_TYPE_DIALOG).
void x11_mark_dialog(SDL_Window* window);

}   // namespace win16
