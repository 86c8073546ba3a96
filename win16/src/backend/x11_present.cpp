// Presenting on X through a server-side pixmap (see x11_present.h).
#include "backend/x11_present.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

namespace win16 {

namespace {

// Draws a picture into a window by way of a pixmap on the X server, over SDL's own connection.
// x11_presenter_show makes the pixmap fit, then scales and uploads one band of rows after another
// through a single reused buffer, and ends in x11_presenter_repaint, which copies the pixmap to
// the window. The pixmap stays afterwards, so a later repaint needs neither the picture nor any
// scaling. The presenter owns the pixmap and the graphics context, but not the display or the
// window.
constexpr int kBandRows = 32;   // rows scaled and sent at a time

}   // namespace

struct X11Presenter {
    Display* display = nullptr;   // SDL's connection
    ::Window window = 0;
    Visual* visual = nullptr;
    GC gc = nullptr;
    Pixmap pixmap = 0;
    int width = 0;   // the pixmap's size
    int height = 0;
    std::vector<std::uint32_t> band;
};

namespace {

// The byte order matters as well as the masks: XCreateImage gives the band the server's order, and
// its 32-bit pixels go out as they lie in memory.
bool plain_24_bit(Display* display, const XWindowAttributes& a) {
    return a.depth == 24 && a.visual->red_mask == 0xFF0000 && a.visual->green_mask == 0xFF00 &&
           a.visual->blue_mask == 0xFF && ImageByteOrder(display) == LSBFirst;
}

// A pixmap the size of the window, made again when the size changes. The
// server has it before this returns: the repaint thread names it on a
// connection of its own.
bool ensure_pixmap(X11Presenter& p, int width, int height) {
    if (p.pixmap != 0 && p.width == width && p.height == height) return true;
    // The server frees the old pixmap's contents here, so the caller has to fill the new one
    // completely before copying from it.
    if (p.pixmap != 0) XFreePixmap(p.display, p.pixmap);
    p.pixmap = XCreatePixmap(p.display, p.window, static_cast<unsigned>(width), static_cast<unsigned>(height), 24);
    p.width = width;
    p.height = height;
    XSync(p.display, False);
    return p.pixmap != 0;
}

void put_band(X11Presenter& p, int y, int width, int rows) {
    // The image only wraps the band: rows are width * 4 bytes apart, with no padding between them.
    XImage* image = XCreateImage(p.display, p.visual, 24, ZPixmap, 0, reinterpret_cast<char*>(p.band.data()),
                                 static_cast<unsigned>(width), static_cast<unsigned>(rows), 32, width * 4);
    if (image == nullptr) return;
    XPutImage(p.display, p.pixmap, p.gc, image, 0, 0, 0, y, static_cast<unsigned>(width),
              static_cast<unsigned>(rows));
    // XDestroyImage would otherwise free the data too, and that memory belongs to the vector.
    image->data = nullptr;   // the band is ours
    XDestroyImage(image);
}

}   // namespace

X11Presenter* x11_presenter_open(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0 ||
        !plain_24_bit(info.info.x11.display, attributes))
        return nullptr;
    auto* p = new X11Presenter;
    p->display = info.info.x11.display;
    p->window = info.info.x11.window;
    p->visual = attributes.visual;
    XGCValues values{};
    values.graphics_exposures = False;   // no NoExpose event for every copy
    p->gc = XCreateGC(p->display, p->window, GCGraphicsExposures, &values);
    return p;
}

void x11_presenter_close(X11Presenter* p) {
    if (p == nullptr) return;
    if (p->pixmap != 0) XFreePixmap(p->display, p->pixmap);
    XFreeGC(p->display, p->gc);
    delete p;
}

void x11_presenter_show(X11Presenter* p, const Picture& picture, int scale, int width, int height) {
    // Limits the drawn area to what the picture covers: 100 pixels at scale 2 fill at most 200
    // columns of a 250-wide window, while a 150-wide window crops them.
    width = std::min(width, picture.width * scale);
    height = std::min(height, picture.height * scale);
    if (p == nullptr || width <= 0 || height <= 0 || !ensure_pixmap(*p, width, height)) return;
    p->band.resize(static_cast<std::size_t>(width) * kBandRows);
    for (int y = 0; y < height; y += kBandRows) {
        // The last band may be shorter: a height of 70 goes out as 32, 32 and 6 rows.
        int rows = std::min(kBandRows, height - y);
        scale_pixels(p->band.data(), width * 4, width, rows, picture, scale, y);
        put_band(*p, y, width, rows);
    }
    x11_presenter_repaint(p);
}

bool x11_presenter_repaint(X11Presenter* p) {
    if (p == nullptr || p->pixmap == 0) return false;
    XCopyArea(p->display, p->pixmap, p->window, p->gc, 0, 0, static_cast<unsigned>(p->width),
              static_cast<unsigned>(p->height), 0, 0);
    XFlush(p->display);
    return true;
}

unsigned long x11_presenter_pixmap(const X11Presenter* p, int& width, int& height) {
    width = p != nullptr ? p->width : 0;
    height = p != nullptr ? p->height : 0;
    return p != nullptr ? p->pixmap : 0;
}

}   // namespace win16
