// The non-client area, drawn by the layer itself so that a window's outer
// size and position are exactly what the program asks for: the Windows 3.x
// caption, the dialog frame, the thin border of bordered windows and
// controls, hit testing, dragging by the caption, and the system metrics.
#include <algorithm>

#include "internal.h"

namespace win16 {

namespace {

constexpr int kBorder = 1;        // WS_BORDER: one black line
constexpr int kDialogFrame = 4;   // a black line and three pixels of frame colour
constexpr int kCaption = 20;      // title bar, its black bottom line included
constexpr int kIconSize = 32;

// Thickness is the same on all four sides and leaves out the caption, which sits inside it and
// takes its own kCaption rows.
struct Frame {
    int thickness = 0;
    bool dialog = false;
    bool caption = false;
};

// Any top-level window that is not a pop-up has a caption, as on Windows
// 3.x; so does any window asking for WS_CAPTION.
Frame frame_of(DWORD style, DWORD exstyle) {
    Frame f;
    bool child = (style & WS_CHILD) != 0;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so it has to be compared whole;
    // a plain nonzero test would give a caption to every bordered control.
    f.caption = (style & WS_CAPTION) == WS_CAPTION || (!child && !(style & WS_POPUP));
    // WS_DLGFRAME counts here only without WS_BORDER, since both together mean a caption. A window
    // with just WS_CAPTION therefore keeps the one-pixel line, while WS_THICKFRAME gets the dialog
    // frame.
    f.dialog = !child &&
               ((exstyle & WS_EX_DLGMODALFRAME) || (style & WS_CAPTION) == WS_DLGFRAME || (style & WS_THICKFRAME));
    if (f.dialog)
        f.thickness = kDialogFrame;
    else if ((style & WS_BORDER) || f.caption)
        f.thickness = kBorder;
    return f;
}

int width_of(const RECT& r) {
    return r.right - r.left;
}
int height_of(const RECT& r) {
    return r.bottom - r.top;
}

RECT intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Rectangles that don't meet collapse to zero size instead of a negative one.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// The ring grows inwards from the edges of r, so r is its outer bound. The corners are filled
// twice, in the same colour.
void frame_ring(Surface& s, const RECT& clip, RECT r, int thickness, std::uint32_t pixel) {
    fill_rect(s, clip, {r.left, r.top, r.right, r.top + thickness}, pixel);
    fill_rect(s, clip, {r.left, r.bottom - thickness, r.right, r.bottom}, pixel);
    fill_rect(s, clip, {r.left, r.top, r.left + thickness, r.bottom}, pixel);
    fill_rect(s, clip, {r.right - thickness, r.top, r.right, r.bottom}, pixel);
}

bool is_active(const Window* w) {
    return GetActiveWindow() == w->handle && !w->inactive_on_desktop;
}

// In window coordinates, from the window's top left corner: a dialog frame on a window 200 wide
// gives {4, 4, 196, 24}.
RECT caption_rect(const Window* w, const Frame& f) {
    int width = width_of(w->rect);
    return {f.thickness, f.thickness, width - f.thickness, f.thickness + kCaption};
}

void paint_caption(Window* w, const Frame& f, const RECT& clip) {
    Surface& s = *w->surface;
    bool active = is_active(w);
    RECT bar = caption_rect(w, f);
    std::uint32_t black = to_pixel(system_color(COLOR_WINDOWFRAME));
    fill_rect(s, clip, {bar.left, bar.top, bar.right, bar.bottom - 1},
              to_pixel(system_color(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION)));
    fill_rect(s, clip, {bar.left, bar.bottom - 1, bar.right, bar.bottom}, black);
    Font* font = system_font();
    if (font == nullptr || w->text.empty()) return;
    int len = static_cast<int>(w->text.size());
    // Text wider than the bar makes this negative: a bar from 1 to 199 and a text of 300 give 1 +
    // (198 - 300) / 2 = -50. The max below then starts it at 3, so a long title loses its end and
    // not its beginning.
    int x = bar.left + (width_of(bar) - font_text_width(font, w->text.c_str(), len)) / 2;
    int y = bar.top + (kCaption - 1 - font_line_height(font)) / 2;
    RECT text_clip = intersect(clip, {bar.left, bar.top, bar.right, bar.bottom - 1});
    draw_text(s, text_clip, std::max(x, bar.left + 2), y, font, w->text.c_str(), len,
              system_color(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
}

void paint_top_level(Window* w) {
    if (!w->surface) return;
    Surface& s = *w->surface;
    Frame f = frame_of(w->style, w->exstyle);
    RECT all{0, 0, s.width, s.height};
    std::uint32_t black = to_pixel(system_color(COLOR_WINDOWFRAME));
    if (f.dialog) {
        frame_ring(s, all, all, 1, black);
        RECT inner{1, 1, all.right - 1, all.bottom - 1};
        std::uint32_t colour = to_pixel(system_color(is_active(w) ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        // This ring starts one pixel in, so with the black line the two fill exactly the
        // kDialogFrame pixels that nonclient_client_rect keeps free.
        frame_ring(s, all, inner, kDialogFrame - 1, colour);
    } else if (f.thickness > 0) {
        frame_ring(s, all, all, f.thickness, black);
    }
    if (f.caption) paint_caption(w, f, all);
    damage_surface(w, all);
}

// A bordered control's line sits in its parent's client area, so it is
// clipped to that.
void paint_child_border(Window* w) {
    Window* top = top_level_of(w);
    Window* parent = window_from_handle(w->parent);
    if (top == nullptr || !top->surface || parent == nullptr) return;
    // Controls are drawn on the top-level window's surface, and a child's rect is relative to its
    // parent's client area, so both rectangles are moved by the parent's client origin. With the
    // origin at (5, 25), a control at {10, 10, 90, 30} has its border at {15, 35, 95, 55}.
    POINT p = client_origin_in_surface(parent);
    RECT clip{p.x, p.y, p.x + width_of(parent->client), p.y + height_of(parent->client)};
    RECT outer{p.x + w->rect.left, p.y + w->rect.top, p.x + w->rect.right, p.y + w->rect.bottom};
    frame_ring(*top->surface, clip, outer, kBorder, to_pixel(system_color(COLOR_WINDOWFRAME)));
    damage_surface(top, outer);
}

// A window of 0 means no drag. The two starting points stay fixed throughout, and each move is
// worked out from them.
struct Drag {
    HWND window = 0;
    POINT start_pointer{};
    POINT start_position{};
};
Drag g_drag;

}   // namespace

// The result is in window coordinates and must match what nonclient_paint draws. A child gives up
// room only for its WS_BORDER line, whatever other frame styles it has. A captioned top-level
// window of 200 by 100 with the thin border gets {1, 21, 199, 99}.
RECT nonclient_client_rect(DWORD style, DWORD exstyle, int width, int height) {
    int t = 0;
    bool caption = false;
    if (style & WS_CHILD) {
        t = (style & WS_BORDER) ? kBorder : 0;
    } else {
        Frame f = frame_of(style, exstyle);
        t = f.thickness;
        caption = f.caption;
    }
    RECT r{t, t + (caption ? kCaption : 0), width - t, height - t};
    // A window smaller than its frame gets an empty client area, never an inverted one.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

void nonclient_paint(Window* w) {
    if (w == nullptr) return;
    if (w->parent == 0)
        paint_top_level(w);
    else if (w->style & WS_BORDER)
        paint_child_border(w);
}

int nonclient_hit_test(Window* w, POINT screen_point) {
    if (w == nullptr) return HTNOWHERE;
    RECT outer;
    GetWindowRect(w->handle, &outer);
    if (screen_point.x < outer.left || screen_point.x >= outer.right || screen_point.y < outer.top ||
        screen_point.y >= outer.bottom)
        return HTNOWHERE;
    POINT local{screen_point.x - outer.left, screen_point.y - outer.top};
    // The client rectangle is relative to the window's corner, hence the conversion to local
    // above. Right and bottom edges are exclusive in each of these tests.
    const RECT& c = w->client;
    if (local.x >= c.left && local.x < c.right && local.y >= c.top && local.y < c.bottom) return HTCLIENT;
    if (w->parent == 0) {
        Frame f = frame_of(w->style, w->exstyle);
        RECT bar = caption_rect(w, f);
        if (f.caption && local.x >= bar.left && local.x < bar.right && local.y >= bar.top && local.y < bar.bottom)
            return HTCAPTION;
    }
    // What remains is frame or border, and a thick frame gets the same answer, with no separate
    // codes for its sides or corners.
    return HTBORDER;
}

void nonclient_begin_drag(Window* top_level, POINT screen) {
    if (top_level == nullptr || top_level->parent != 0) return;
    g_drag = {top_level->handle, screen, {top_level->rect.left, top_level->rect.top}};
}

bool nonclient_dragging() {
    // A window destroyed in mid-drag ends the drag here, so asking can also clear the state.
    if (g_drag.window != 0 && !IsWindow(g_drag.window)) g_drag = {};
    return g_drag.window != 0;
}

void nonclient_drag_to(POINT screen) {
    Window* w = window_from_handle(g_drag.window);
    if (w == nullptr) return;
    // The window moves as far as the pointer has moved since the start: grabbed at x 120 while
    // standing at 100, it goes to 130 when the pointer reaches 150.
    int x = g_drag.start_position.x + screen.x - g_drag.start_pointer.x;
    int y = g_drag.start_position.y + screen.y - g_drag.start_pointer.y;
    // The size is passed back unchanged and no repaint is asked for, since only the position
    // differs.
    MoveWindow(w->handle, x, y, width_of(w->rect), height_of(w->rect), FALSE);
}

void nonclient_end_drag() {
    g_drag = {};
}

}   // namespace win16

using namespace win16;

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
            // Without a backend there is no screen to measure, and both dimensions are 0.
            return backend() != nullptr ? backend()->screen_size().x : 0;
        case SM_CYSCREEN:
            return backend() != nullptr ? backend()->screen_size().y : 0;
        case SM_CXBORDER:
        case SM_CYBORDER:
            // The frame metrics return the constants used for layout and painting, so a program
            // that adds them up to size its window agrees with nonclient_client_rect.
            return kBorder;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
            return kDialogFrame;
        case SM_CYCAPTION:
            return kCaption;
        case SM_CXICON:
        case SM_CYICON:
            return kIconSize;
        default:
            return 0;
    }
}
