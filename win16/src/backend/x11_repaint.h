// The host's repaint thread on X: while the program's one thread is inside
// a long call (a change waiting on a silent server), the parts of its
// windows that other windows uncover are repainted from the pixmap in the
// X server that holds what was last presented. It runs no program code and
// touches no layer state: it has its own X connection and only the
// pixmaps' names, behind one lock.
#pragma once

#include <functional>

struct _XDisplay;   // Xlib's Display

namespace win16 {

// Starts the thread on `display`, a connection of the host's own that it
// takes over (and closes when a thread already runs); false, with no
// thread, when there is no connection or its screen's pixels are not plain
// 24-bit true colour.
bool repainter_start(_XDisplay* display);
void repainter_stop();

// A pixmap of the X server's holding a window's picture as shown (0: none).
struct PresentedPixmap {
    unsigned long pixmap = 0;
    int width = 0;
    int height = 0;
};

// Presents a window through `present` under the repainter's lock; the
// pixmap that returns is what an expose of the X window xid shows from
// now on. Its creation must have reached the server by then.
void repainter_present(unsigned long xid, const std::function<PresentedPixmap()>& present);
// The X window is going away: its copy is dropped.
void repainter_forget(unsigned long xid);

}   // namespace win16
