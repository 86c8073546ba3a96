// Presenting on X: a window's picture lives in a pixmap the X server keeps,
// set as the window's background. The picture is in it before the window
// is mapped, so the window comes up with it (never black, never showing
// what lay beneath); a part of the window that another window uncovers is
// repainted by the server itself from the background, whatever the
// program is busy with; a change fills the pixmap's changed part a band of
// rows at a time (the program never holds the whole enlarged picture) and
// has the server repaint that part from it. Any true-colour visual serves.
// Left out: a size the program did not ask for (a window manager that
// makes the window larger shows the picture repeated beyond its edge).
// Xlib is kept apart here: its names would clash with the layer's own.
#pragma once

#include <string>

#include "backend/pixel_scale.h"

struct SDL_Window;

namespace win16 {

struct X11Presenter;

// Gets ready to present in an SDL window not yet mapped; nullptr with the
// reason when it is not on X or its visual is not true colour.
X11Presenter* x11_presenter_open(SDL_Window* window, std::string& error);
void x11_presenter_close(X11Presenter* presenter);
// The whole picture, each pixel a scale x scale block, over the window's
// width x height pixels, as the window's background (made afresh when the
// size changed); a window on the screen shows it at once.
void x11_presenter_show(X11Presenter* presenter, const Picture& picture, int scale, int width, int height);
// The part (in the picture's pixels) drawn afresh, into the background and
// onto the screen; the whole picture again when the window's size changed.
void x11_presenter_present(X11Presenter* presenter, const Picture& picture, int scale, int width, int height,
                           const PixelArea& part);

}   // namespace win16
