// Presenting on X through the window's background pixmap (see
// x11_present.h).
#include "backend/x11_present.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "backend/pixel_format.h"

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
    int depth = 0;
    PixelFormat format;
    GC gc = nullptr;
    Pixmap pixmap = 0;   // the window's background
    int width = 0;       // the pixmap's size
    int height = 0;
    std::vector<std::uint32_t> band;       // scaled rows, the layer's pixels
    std::vector<std::uint8_t> converted;   // the same in the visual's format, unless that is the layer's
};

namespace {

int bits_per_pixel(Display* d, int depth) {
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(d, &count);
    int bits = 0;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
    if (formats != nullptr) XFree(formats);
    return bits;
}

// The visual's pixels as the band is written in memory; false when the
// visual is not one the band can be converted to. SDL takes a DirectColor
// visual where the screen has one, with a colour map that leaves every
// channel as it is: it counts as true colour.
bool format_of(Display* d, const XWindowAttributes& a, PixelFormat& f, std::string& error) {
    const Visual* v = a.visual;
    int bits = bits_per_pixel(d, a.depth);
    if ((v->c_class != TrueColor && v->c_class != DirectColor) || (bits != 16 && bits != 32)) {
        error = "the X screen's visual is not true colour of 16 or 32 bits a pixel (depth " +
                std::to_string(a.depth) + ")";
        return false;
    }
    f.bytes_per_pixel = bits / 8;
    f.red_mask = static_cast<std::uint32_t>(v->red_mask);
    f.green_mask = static_cast<std::uint32_t>(v->green_mask);
    f.blue_mask = static_cast<std::uint32_t>(v->blue_mask);
    std::uint32_t depth_bits = a.depth >= 32 ? 0xFFFFFFFFu : (1u << a.depth) - 1;
    f.opaque_bits = depth_bits & ~(f.red_mask | f.green_mask | f.blue_mask);
    f.big_endian = std::endian::native == std::endian::big;   // Xlib swaps for a server of the other order
    return true;
}

// The band's rows, converted when the visual needs it, into the pixmap at
// (x, y).
void put_band(X11Presenter& p, int x, int y, int width, int rows) {
    char* data = reinterpret_cast<char*>(p.band.data());
    int stride = width * 4;
    if (!is_native_rgb(p.format)) {
        stride = (width * p.format.bytes_per_pixel + 3) & ~3;
        p.converted.resize(static_cast<std::size_t>(stride) * rows);
        for (int r = 0; r < rows; ++r)
            convert_pixels(p.band.data() + static_cast<std::size_t>(r) * width, width, p.format,
                           p.converted.data() + static_cast<std::size_t>(r) * stride);
        data = reinterpret_cast<char*>(p.converted.data());
    }
    XImage* image = XCreateImage(p.display, p.visual, static_cast<unsigned>(p.depth), ZPixmap, 0, data,
                                 static_cast<unsigned>(width), static_cast<unsigned>(rows), 32, stride);
    if (image == nullptr) return;
    image->byte_order = p.format.big_endian ? MSBFirst : LSBFirst;
    XPutImage(p.display, p.pixmap, p.gc, image, 0, 0, x, y, static_cast<unsigned>(width),
              static_cast<unsigned>(rows));
    image->data = nullptr;   // the band is ours
    XDestroyImage(image);
}

// The scaled picture's pixels in [left, right) x [top, bottom) into the
// pixmap, band by band.
void fill(X11Presenter& p, const Picture& picture, int scale, const PixelArea& a) {
    int width = a.right - a.left;
    for (int y = a.top; y < a.bottom; y += kBandRows) {
        int rows = std::min(kBandRows, a.bottom - y);
        p.band.resize(static_cast<std::size_t>(width) * rows);
        scale_pixels(p.band.data(), width * 4, width, rows, picture, scale, y, a.left);
        put_band(p, a.left, y, width, rows);
    }
}

}   // namespace

X11Presenter* x11_presenter_open(SDL_Window* window, std::string& error) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        error = "the window is not on X";
        return nullptr;
    }
    XWindowAttributes attributes{};
    PixelFormat format;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0) {
        error = "the X window has gone";
        return nullptr;
    }
    if (!format_of(info.info.x11.display, attributes, format, error)) return nullptr;
    auto* p = new X11Presenter;
    p->display = info.info.x11.display;
    p->window = info.info.x11.window;
    p->visual = attributes.visual;
    p->depth = attributes.depth;
    p->format = format;
    XGCValues values{};
    values.graphics_exposures = False;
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
    width = std::min(width, picture.width * scale);
    height = std::min(height, picture.height * scale);
    if (p == nullptr || width <= 0 || height <= 0) return;
    if (p->pixmap == 0 || p->width != width || p->height != height) {
        if (p->pixmap != 0) XFreePixmap(p->display, p->pixmap);
        p->pixmap = XCreatePixmap(p->display, p->window, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), static_cast<unsigned>(p->depth));
        p->width = width;
        p->height = height;
    }
    fill(*p, picture, scale, PixelArea{0, 0, width, height});
    XSetWindowBackgroundPixmap(p->display, p->window, p->pixmap);
    XClearWindow(p->display, p->window);
    XFlush(p->display);
}

void x11_presenter_present(X11Presenter* p, const Picture& picture, int scale, int width, int height,
                           const PixelArea& part) {
    if (p == nullptr) return;
    if (p->width != std::min(width, picture.width * scale) ||
        p->height != std::min(height, picture.height * scale))
        return x11_presenter_show(p, picture, scale, width, height);
    PixelArea a{std::max(0, part.left * scale), std::max(0, part.top * scale),
                std::min(p->width, part.right * scale), std::min(p->height, part.bottom * scale)};
    if (a.right <= a.left || a.bottom <= a.top) return;
    fill(*p, picture, scale, a);
    XClearArea(p->display, p->window, a.left, a.top, static_cast<unsigned>(a.right - a.left),
               static_cast<unsigned>(a.bottom - a.top), False);
    XFlush(p->display);
}

}   // namespace win16
