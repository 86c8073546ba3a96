// The repaint thread (see x11_repaint.h). The main thread holds the lock
// while it presents and the thread holds it while it repaints and waits for
// the server to have done so, so a copy never lands over a newer picture.
#include "backend/x11_repaint.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "backend/pixel_scale.h"

namespace win16 {
namespace {

struct Copy {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    int scale = 1;
};

struct Repainter {
    Display* display = nullptr;
    GC gc = nullptr;
    int wake[2] = {-1, -1};   // the main thread writes a byte to end the thread
    std::thread thread;
    std::mutex lock;
    std::map<unsigned long, Copy> copies;   // by X window
};
Repainter* g_repainter = nullptr;
Repainter* g_stopped = nullptr;   // the repainter once stopped, left to the process's end

// The default visual must hold 0x00RRGGBB as it is for the copies to be
// put as they are; on any other the thread repaints nothing.
bool plain_true_colour(Display* d) {
    Visual* v = DefaultVisual(d, DefaultScreen(d));
    return DefaultDepth(d, DefaultScreen(d)) == 24 && v->red_mask == 0xFF0000 && v->green_mask == 0xFF00 &&
           v->blue_mask == 0xFF && ImageByteOrder(d) == LSBFirst;
}

// The exposed rectangle (in the X window's pixels) drawn from the copy.
void repaint(Repainter& r, unsigned long xid, const XExposeEvent& e) {
    auto it = r.copies.find(xid);
    if (it == r.copies.end()) return;
    const Copy& c = it->second;
    int right = std::min(e.x + e.width, c.width * c.scale);
    int bottom = std::min(e.y + e.height, c.height * c.scale);
    int w = right - e.x, h = bottom - e.y;
    if (w <= 0 || h <= 0 || e.x < 0 || e.y < 0) return;
    std::vector<std::uint32_t> block(static_cast<std::size_t>(w) * h);
    scale_pixels(block.data(), w * 4, w, h, Picture{c.pixels.data(), c.width, c.height}, c.scale, e.y, e.x);
    Visual* visual = DefaultVisual(r.display, DefaultScreen(r.display));
    XImage* image = XCreateImage(r.display, visual, 24, ZPixmap, 0, reinterpret_cast<char*>(block.data()),
                                 static_cast<unsigned>(w), static_cast<unsigned>(h), 32, w * 4);
    if (image == nullptr) return;
    XPutImage(r.display, xid, r.gc, image, 0, 0, e.x, e.y, static_cast<unsigned>(w), static_cast<unsigned>(h));
    image->data = nullptr;   // the block is ours
    XDestroyImage(image);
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
    r->gc = XCreateGC(d, DefaultRootWindow(d), 0, nullptr);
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

void repainter_present(unsigned long xid, const std::uint32_t* pixels, int width, int height, int scale,
                       const std::function<void()>& present) {
    Repainter* r = g_repainter;
    if (r == nullptr || xid == 0) {
        present();
        return;
    }
    std::lock_guard<std::mutex> hold(r->lock);
    auto [it, added] = r->copies.try_emplace(xid);
    if (added) {
        XSelectInput(r->display, xid, ExposureMask);
        XFlush(r->display);
    }
    Copy& c = it->second;
    c.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
    c.width = width;
    c.height = height;
    c.scale = std::max(1, scale);
    present();
}

void repainter_forget(unsigned long xid) {
    Repainter* r = g_repainter;
    if (r == nullptr) return;
    std::lock_guard<std::mutex> hold(r->lock);
    r->copies.erase(xid);
}

}   // namespace win16
