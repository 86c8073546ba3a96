// The repaint thread (see x11_repaint.h). The main thread holds the lock
// while it presents and the thread holds it while it repaints and waits for
// the server to have done so, so a repaint never names a pixmap that is
// being made afresh or freed. A repaint that lands while the server is
// still filling the pixmap from the other connection is followed there by
// the presenter's own copy of the finished picture.
#include "backend/x11_repaint.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

namespace win16 {
namespace {

struct Repainter {
    Display* display = nullptr;
    GC gc = nullptr;
    int wake[2] = {-1, -1};   // the main thread writes a byte to end the thread
    std::thread thread;
    std::mutex lock;
    std::map<unsigned long, PresentedPixmap> pixmaps;   // by X window
};
Repainter* g_repainter = nullptr;
Repainter* g_stopped = nullptr;   // the repainter once stopped, left to the process's end

// The pixmaps are the presenter's, on another connection: they can be
// copied from only on a screen of the same depth, plain 24-bit.
bool plain_true_colour(Display* d) {
    Visual* v = DefaultVisual(d, DefaultScreen(d));
    return DefaultDepth(d, DefaultScreen(d)) == 24 && v->red_mask == 0xFF0000 && v->green_mask == 0xFF00 &&
           v->blue_mask == 0xFF;
}

// The exposed rectangle copied from the window's pixmap, as the server
// holds it; nothing beyond the pixmap's edges.
void repaint(Repainter& r, unsigned long xid, const XExposeEvent& e) {
    auto it = r.pixmaps.find(xid);
    if (it == r.pixmaps.end() || it->second.pixmap == 0) return;
    const PresentedPixmap& p = it->second;
    int right = std::min(e.x + e.width, p.width);
    int bottom = std::min(e.y + e.height, p.height);
    int w = right - e.x, h = bottom - e.y;
    if (w <= 0 || h <= 0 || e.x < 0 || e.y < 0) return;
    XCopyArea(r.display, p.pixmap, xid, r.gc, e.x, e.y, static_cast<unsigned>(w), static_cast<unsigned>(h), e.x,
              e.y);
    XSync(r.display, False);
}

void handle_events(Repainter& r) {
    while (XPending(r.display) > 0) {
        XEvent e;
        XNextEvent(r.display, &e);
        if (e.type != Expose) continue;
        std::lock_guard<std::mutex> hold(r.lock);
        repaint(r, e.xexpose.window, e.xexpose);
    }
}

void run(Repainter* r) {
    pollfd fds[2] = {{ConnectionNumber(r->display), POLLIN, 0}, {r->wake[0], POLLIN, 0}};
    for (;;) {
        handle_events(*r);
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents != 0) return;
    }
}

}   // namespace

bool repainter_start(Display* d) {
    if (d == nullptr) return false;
    if (g_repainter != nullptr || !plain_true_colour(d)) {
        XCloseDisplay(d);
        return g_repainter != nullptr;
    }
    auto* r = new Repainter;
    r->display = d;
    XGCValues values{};
    values.graphics_exposures = False;
    r->gc = XCreateGC(d, DefaultRootWindow(d), GCGraphicsExposures, &values);
    if (pipe(r->wake) != 0) {
        XCloseDisplay(d);
        delete r;
        return false;
    }
    r->thread = std::thread(run, r);
    g_repainter = r;
    return true;
}

void repainter_stop() {
    Repainter* r = g_repainter;
    if (r == nullptr) return;
    char byte = 0;
    ssize_t ignored = write(r->wake[1], &byte, 1);
    (void)ignored;
    r->thread.join();
    g_repainter = nullptr;
    // The connection goes with the process; closing it here could race a
    // request SDL still has on its way to a window of ours. The rest goes
    // with it too, held where a leak checker sees it is meant to stay.
    g_stopped = r;
}

void repainter_present(unsigned long xid, const std::function<PresentedPixmap()>& present) {
    Repainter* r = g_repainter;
    if (r == nullptr || xid == 0) {
        present();
        return;
    }
    std::lock_guard<std::mutex> hold(r->lock);
    auto [it, added] = r->pixmaps.try_emplace(xid);
    if (added) {
        XSelectInput(r->display, xid, ExposureMask);
        XFlush(r->display);
    }
    it->second = present();
}

void repainter_forget(unsigned long xid) {
    Repainter* r = g_repainter;
    if (r == nullptr) return;
    std::lock_guard<std::mutex> hold(r->lock);
    r->pixmaps.erase(xid);
}

}   // namespace win16
