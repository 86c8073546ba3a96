// The system's own icons, drawn by code at 32 x 32: the exclamation mark of
// an alert (a yellow disc with a black "!"), the stop sign (a red disc with
// a white cross) and a plain application window. Each is made once and is a
// stock object from then on.
#include <array>
#include <cmath>

#include "internal.h"

namespace win16 {

namespace {

constexpr int kSize = 32;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kYellow = 0xFFFF00;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kNavy = 0x000080;
constexpr std::uint32_t kGrey = 0x808080;

// A picture being drawn: colours, and a mask that starts all transparent.
struct Canvas {
    Surface colour;
    std::vector<std::uint8_t> mask = std::vector<std::uint8_t>(kSize * kSize, 1);

    Canvas() { colour.resize(kSize, kSize, 0); }
    void set(int x, int y, std::uint32_t pixel) {
        if (x < 0 || y < 0 || x >= kSize || y >= kSize) return;
        colour.row(y)[x] = pixel;
        mask[y * kSize + x] = 0;
    }
    void fill(int left, int top, int right, int bottom, std::uint32_t pixel) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                set(x, y, pixel);
    }
};

// A disc with a one-pixel black rim and a grey shadow down and to the right.
void disc(Canvas& c, std::uint32_t face) {
    constexpr double kCentre = 14.5, kRadius = 14.0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            double d = std::hypot(x - kCentre, y - kCentre);
            double shadow = std::hypot(x - kCentre - 2, y - kCentre - 2);
            if (d <= kRadius - 1)
                c.set(x, y, face);
            else if (d <= kRadius)
                c.set(x, y, kBlack);
            else if (shadow <= kRadius)
                c.set(x, y, kGrey);
        }
    }
}

Canvas exclamation() {
    Canvas c;
    disc(c, kYellow);
    c.fill(13, 5, 17, 8, kBlack);   // the bar narrows toward its foot
    c.fill(13, 8, 17, 14, kBlack);
    c.fill(14, 14, 16, 19, kBlack);
    c.fill(13, 21, 17, 25, kBlack);   // the dot
    return c;
}

Canvas hand() {
    Canvas c;
    disc(c, kRed);
    for (int i = 0; i < 14; ++i) {
        for (int w = 0; w < 3; ++w) {
            c.set(8 + i + w - 1, 8 + i, kWhite);
            c.set(21 - i + w - 1, 8 + i, kWhite);
        }
    }
    return c;
}

Canvas application() {
    Canvas c;
    c.fill(2, 4, 30, 28, kBlack);
    c.fill(3, 5, 29, 27, kWhite);
    c.fill(3, 5, 29, 9, kNavy);   // the caption
    return c;
}

struct SystemIcon {
    WORD id;
    Canvas (*draw)();
    HICON handle;
};

std::array<SystemIcon, 3> g_icons{{
    {IDI_EXCLAMATION, exclamation, 0},
    {IDI_HAND, hand, 0},
    {IDI_APPLICATION, application, 0},
}};

}   // namespace

HICON system_icon(WORD id) {
    for (SystemIcon& icon : g_icons) {
        if (icon.id != id) continue;
        if (icon.handle == 0) {
            Canvas c = icon.draw();
            icon.handle = create_icon(std::move(c.colour), std::move(c.mask));
            if (GdiObject* o = gdi_object(icon.handle)) o->stock = true;
        }
        return icon.handle;
    }
    return 0;
}

}   // namespace win16
