// The host's repaint thread on X: while the program's one thread is inside
// a long call (a change waiting on a silent server), the parts of its
// windows that other windows uncover are repainted from a copy of what was
// last presented. It runs no program code and touches no layer state: it
// has its own X connection and only the copies, behind one lock.
#pragma once

#include <cstdint>
#include <functional>

struct _XDisplay;   // Xlib's Display

namespace win16 {

// Starts the thread on `display`, a connection of the host's own that it
// takes over (and closes when a thread already runs); false, with no
// thread, when there is no connection or its screen's pixels are not plain
// 24-bit true colour.
bool repainter_start(_XDisplay* display);
void repainter_stop();

// Presents a window through `present` under the repainter's lock, and keeps
// its picture (width x height pixels 0x00RRGGBB, each shown as scale x
// scale) as what an expose of the X window xid shows from now on.
void repainter_present(unsigned long xid, const std::uint32_t* pixels, int width, int height, int scale,
                       const std::function<void()>& present);
// The X window is going away: its copy is dropped.
void repainter_forget(unsigned long xid);

}   // namespace win16
