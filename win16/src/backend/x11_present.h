// Presenting on X without holding the scaled picture in the program: its
// rows go band by band into a pixmap that the X server keeps, and one copy
// puts the whole picture in the window at once, so the window never shows
// it half drawn; an expose is one more copy. (SDL's window surface would
// hold the whole scaled picture in the program's memory, N x N times the
// picture, and even at scale 1 its MIT-SHM set-up costs more than the
// pixmap.)
// Xlib is kept apart here: its names would clash with the layer's own.
#pragma once

#include "backend/pixel_scale.h"

struct SDL_Window;

namespace win16 {

struct X11Presenter;

// nullptr when the window is not on X, or its visual is not plain 24-bit
// 0xRRGGBB.
X11Presenter* x11_presenter_open(SDL_Window* window);
void x11_presenter_close(X11Presenter* presenter);
// Shows the picture, each pixel as a scale x scale block, over the
// window's width x height pixels.
void x11_presenter_show(X11Presenter* presenter, const Picture& picture, int scale, int width, int height);
// Puts the picture last shown back in the window (after an expose); false
// when there is none.
bool x11_presenter_repaint(X11Presenter* presenter);
// The pixmap that holds the picture last shown, known to the server, and
// its size; 0 before the first show.
unsigned long x11_presenter_pixmap(const X11Presenter* presenter, int& width, int& height);

}   // namespace win16
