// What the SDL host needs of Xlib itself, kept apart: Xlib's names would
// clash with the layer's own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct SDL_Window;
struct _XDisplay;   // Xlib's Display

namespace win16 {

// When the X server goes away, display_lost instead of Xlib's exit(),
// whose clean-up aborts; and keeps a harmless protocol error (a request
// for a window already gone) from ending the program.
void handle_x11_errors();

// Rings the bell of the X display the window is on; nothing on another
// kind of display.
void x11_bell(SDL_Window* window);

// A connection of the host's own to the display SDL is on, beside SDL's
// (the desktop's scale is read from it, and pastes go through it); null
// when it cannot be opened.
_XDisplay* x11_connect();
// Closes it (nothing for null); SDL's error handlers stay in place.
void x11_disconnect(_XDisplay* display);

// Xft.dpi / 96, rounded down, from the resource database the connection
// was given; 0 when the display sets none.
int x11_desktop_scale(_XDisplay* display);

// Waits until the X server has done every request SDL made on the
// window's connection; nothing off X.
void x11_sync(SDL_Window* window);

// Whether a window manager runs on the window's screen
// (_NET_SUPPORTING_WM_CHECK names a window that names itself).
bool x11_window_manager_running(SDL_Window* window);

// Marks a window not yet mapped as a modal dialog
// (_NET_WM_WINDOW_TYPE_DIALOG, and _NET_WM_STATE_MODAL beside the states
// SDL gave it).
void x11_mark_dialog(SDL_Window* window);

// The window's icon in every size given, each a PNG image
// (_NET_WM_ICON); an image that does not read is left out, one that
// breaks off is made up with transparent pixels.
void x11_set_window_icon(SDL_Window* window, const std::vector<std::span<const std::uint8_t>>& pngs);

}   // namespace win16
