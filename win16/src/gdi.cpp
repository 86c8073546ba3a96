// The layer's GDI, all in software on Surfaces: one table of 16-bit handles
// shared by brushes, pens, fonts, bitmaps, icons and device contexts; the
// stock objects and system colours; device contexts for windows, the screen
// and memory bitmaps; and the drawing operations the controls and the
// program use.
//
// Text layout is in text_layout.cpp, the text calls in text_draw.cpp.
//
// Sections: surfaces; the handle table; stock objects and system colours;
// creating, selecting and deleting objects; device contexts; rectangles,
// pixels and lines; block transfers; icons.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "handle_table.h"
#include "internal.h"

namespace win16 {

void Surface::resize(int w, int h, std::uint32_t fill) {
    width = std::max(w, 0);
    height = std::max(h, 0);
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
}

namespace {

// ---------------------------------------------------------------------------
// Rectangle arithmetic (surface coordinates)

RECT intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

bool is_empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
RECT offset(RECT r, POINT by) {
    return RECT{r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y};
}
RECT bounds_of(const Surface& s) {
    return RECT{0, 0, s.width, s.height};
}

// ---------------------------------------------------------------------------
// The handle table. GDI objects and device contexts share one 16-bit space,
// so a handle names at most one of them.

constexpr std::size_t kHandleCount = 0x10000;
// The first handles go to the stock objects; starting above the small
// numbers keeps real handles clear of values that programs use as "none".
constexpr WORD kFirstHandle = 0x0100;
constexpr COLORREF kInvalidColor = 0xFFFFFFFF;

enum class DcKind { Window, Screen, Memory };

struct Slot {
    std::unique_ptr<GdiObject> object;
    std::unique_ptr<DeviceContext> dc;
    DcKind dc_kind = DcKind::Memory;
};

constexpr int kStockCount = 17;
constexpr int kSysColorCount = COLOR_BTNHIGHLIGHT + 1;

struct GdiState {
    HandleTable<Slot> slots;
    WORD next = kFirstHandle;
    std::array<HGDIOBJ, kStockCount> stock{};   // by stock number; 0 where there is none
    std::array<HBRUSH, kSysColorCount> sys_brushes{};
    HBITMAP default_bitmap = 0;   // the 1 x 1 bitmap of a new memory DC
    Surface screen_scratch;       // what a screen DC draws into
};

bool handle_in_use(const GdiState& s, WORD h) {
    const Slot* slot = s.slots.find(h);
    return slot != nullptr && (slot->object != nullptr || slot->dc != nullptr);
}

// The next free handle at or after s.next, wrapping from 65535 to 1; 0 when
// every handle is taken.
WORD allocate_handle(GdiState& s) {
    for (std::size_t tries = 1; tries < kHandleCount; ++tries) {
        WORD h = s.next;
        s.next = h == 0xFFFF ? 1 : static_cast<WORD>(h + 1);
        if (!handle_in_use(s, h)) return h;
    }
    return 0;
}

HGDIOBJ add_object(GdiState& s, std::unique_ptr<GdiObject> object) {
    if (object == nullptr) return 0;
    WORD h = allocate_handle(s);
    if (h != 0) s.slots[h].object = std::move(object);
    return h;
}

std::unique_ptr<GdiObject> make_brush(COLORREF color, bool null_object) {
    auto o = std::make_unique<GdiObject>();
    o->kind = GdiKind::Brush;
    o->color = color;
    o->null_object = null_object;
    return o;
}

std::unique_ptr<GdiObject> make_pen(COLORREF color, int width, bool null_object) {
    auto o = make_brush(color, null_object);
    o->kind = GdiKind::Pen;
    o->pen_width = std::max(width, 1);
    return o;
}

void add_stock(GdiState& s, int index, std::unique_ptr<GdiObject> object) {
    object->stock = true;
    s.stock[index] = add_object(s, std::move(object));
}

void make_stock_objects(GdiState& s) {
    add_stock(s, WHITE_BRUSH, make_brush(RGB(255, 255, 255), false));
    add_stock(s, LTGRAY_BRUSH, make_brush(RGB(192, 192, 192), false));
    add_stock(s, GRAY_BRUSH, make_brush(RGB(128, 128, 128), false));
    add_stock(s, DKGRAY_BRUSH, make_brush(RGB(64, 64, 64), false));
    add_stock(s, BLACK_BRUSH, make_brush(RGB(0, 0, 0), false));
    add_stock(s, NULL_BRUSH, make_brush(0, true));
    add_stock(s, WHITE_PEN, make_pen(RGB(255, 255, 255), 1, false));
    add_stock(s, BLACK_PEN, make_pen(RGB(0, 0, 0), 1, false));
    add_stock(s, NULL_PEN, make_pen(0, 1, true));
    auto font = std::make_unique<GdiObject>();
    font->kind = GdiKind::Font;
    font->font = system_font();
    add_stock(s, SYSTEM_FONT, std::move(font));

    auto bitmap = std::make_unique<GdiObject>();
    bitmap->kind = GdiKind::Bitmap;
    bitmap->stock = true;
    bitmap->bitmap.resize(1, 1, 0xFFFFFF);
    s.default_bitmap = add_object(s, std::move(bitmap));
    s.screen_scratch.resize(1, 1);
}

// Built on first use and never torn down: windows destroyed at process exit
// still release their objects into it.
GdiState& gdi() {
    static GdiState& s = *[] {
        auto* state = new GdiState;
        make_stock_objects(*state);
        return state;
    }();
    return s;
}

HGDIOBJ stock(int index) {
    return gdi().stock[index];
}

// ---------------------------------------------------------------------------
// System colours: the defaults of Windows 3.1.

constexpr std::array<COLORREF, kSysColorCount> kSysColors{
    RGB(192, 192, 192),   // COLOR_SCROLLBAR
    RGB(0, 128, 128),     // COLOR_BACKGROUND (the desktop)
    RGB(0, 0, 128),       // COLOR_ACTIVECAPTION
    RGB(255, 255, 255),   // COLOR_INACTIVECAPTION
    RGB(255, 255, 255),   // COLOR_MENU
    RGB(255, 255, 255),   // COLOR_WINDOW
    RGB(0, 0, 0),         // COLOR_WINDOWFRAME
    RGB(0, 0, 0),         // COLOR_MENUTEXT
    RGB(0, 0, 0),         // COLOR_WINDOWTEXT
    RGB(255, 255, 255),   // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),   // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),   // COLOR_INACTIVEBORDER
    RGB(255, 255, 255),   // COLOR_APPWORKSPACE
    RGB(0, 0, 128),       // COLOR_HIGHLIGHT
    RGB(255, 255, 255),   // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),   // COLOR_BTNFACE
    RGB(128, 128, 128),   // COLOR_BTNSHADOW
    RGB(128, 128, 128),   // COLOR_GRAYTEXT
    RGB(0, 0, 0),         // COLOR_BTNTEXT
    RGB(0, 0, 0),         // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),   // COLOR_BTNHIGHLIGHT
};

bool valid_sys_color(int index) {
    return index >= 0 && index < kSysColorCount;
}

// The pixel a brush paints, false for a null or unknown brush. Like Windows,
// a system colour index plus one stands for that colour's brush wherever no
// object has that handle (class backgrounds are often given so).
bool brush_pixel(HBRUSH brush, std::uint32_t& pixel) {
    const GdiObject* o = gdi_object(brush);
    if (o == nullptr) {
        if (!valid_sys_color(brush - 1)) return false;
        pixel = to_pixel(kSysColors[brush - 1]);
        return true;
    }
    if (o->kind != GdiKind::Brush || o->null_object) return false;
    pixel = to_pixel(o->color);
    return true;
}

// ---------------------------------------------------------------------------
// Selection

HGDIOBJ swap_selection(HGDIOBJ& slot, HGDIOBJ handle, GdiObject& object) {
    HGDIOBJ old = slot;
    if (old == handle) return old;
    if (GdiObject* previous = gdi_object(old); previous != nullptr && previous->selected_into > 0)
        --previous->selected_into;
    ++object.selected_into;
    slot = handle;
    return old;
}

void deselect(HGDIOBJ handle) {
    if (GdiObject* o = gdi_object(handle); o != nullptr && o->selected_into > 0) --o->selected_into;
}

// A bitmap goes only into a memory DC, and into one at a time (the shared
// 1 x 1 default excepted).
HGDIOBJ select_bitmap(DeviceContext& dc, DcKind kind, HBITMAP handle, GdiObject& bitmap) {
    if (kind != DcKind::Memory) return 0;
    if (dc.bitmap == handle) return handle;
    if (bitmap.selected_into > 0 && !bitmap.stock) return 0;
    HGDIOBJ old = swap_selection(dc.bitmap, handle, bitmap);
    dc.surface = &bitmap.bitmap;
    dc.origin = POINT{0, 0};
    dc.clip = bounds_of(bitmap.bitmap);
    return old;
}

// ---------------------------------------------------------------------------
// Making and releasing device contexts

HDC add_dc(std::unique_ptr<DeviceContext> dc, DcKind kind, HFONT font) {
    GdiState& s = gdi();
    WORD h = allocate_handle(s);
    if (h == 0) return 0;
    dc->handle = h;
    dc->brush = stock(WHITE_BRUSH);
    dc->pen = stock(BLACK_PEN);
    dc->font = font;
    for (HGDIOBJ selected : {dc->brush, dc->pen, dc->font})
        if (GdiObject* o = gdi_object(selected)) ++o->selected_into;
    s.slots[h].dc = std::move(dc);
    s.slots[h].dc_kind = kind;
    return h;
}

DcKind dc_kind(HDC hdc) {
    const Slot* slot = gdi().slots.find(hdc);
    return slot != nullptr ? slot->dc_kind : DcKind::Memory;
}

HFONT font_handle_for(Window* w) {
    const GdiObject* o = w->font != 0 ? gdi_object(w->font) : nullptr;
    if (o != nullptr && o->kind == GdiKind::Font) return w->font;
    return stock(SYSTEM_FONT);
}

// A top-level window's surface, made here if the window has none yet.
Surface* surface_of(Window* top) {
    if (top->surface == nullptr) {
        top->surface = std::make_unique<Surface>();
        top->surface->resize(top->rect.right - top->rect.left, top->rect.bottom - top->rect.top,
                             to_pixel(kSysColors[COLOR_WINDOW]));
    }
    return top->surface.get();
}

// A window's client area in its top-level surface.
RECT client_in_surface(Window* w) {
    POINT o = client_origin_in_surface(w);
    return RECT{o.x, o.y, o.x + (w->client.right - w->client.left), o.y + (w->client.bottom - w->client.top)};
}

HDC screen_dc(HWND hwnd) {
    auto dc = std::make_unique<DeviceContext>();
    dc->surface = &gdi().screen_scratch;
    dc->clip = bounds_of(*dc->surface);
    dc->window = hwnd;
    return add_dc(std::move(dc), DcKind::Screen, stock(SYSTEM_FONT));
}

void release_selection(DeviceContext& dc) {
    deselect(dc.brush);
    deselect(dc.pen);
    deselect(dc.font);
    deselect(dc.bitmap);
}

// ---------------------------------------------------------------------------
// Drawing in logical coordinates

}   // namespace

POINT to_surface(const DeviceContext& dc, int x, int y) {
    return POINT{x + dc.origin.x, y + dc.origin.y};
}

RECT to_surface(const DeviceContext& dc, const RECT& r) {
    return offset(r, dc.origin);
}

RECT clip_within(const DeviceContext& dc, const RECT& r) {
    return intersect(dc.clip, to_surface(dc, r));
}

namespace {

void fill_logical(DeviceContext& dc, const RECT& r, std::uint32_t pixel) {
    fill_rect(*dc.surface, dc.clip, to_surface(dc, r), pixel);
}

// Applies an operation to every pixel of r (surface coordinates) inside the
// clip rectangle.
template <typename Op>
void for_each_pixel(Surface& s, const RECT& clip, const RECT& r, Op op) {
    RECT area = intersect(intersect(r, clip), bounds_of(s));
    for (int y = area.top; y < area.bottom; ++y) {
        std::uint32_t* row = s.row(y);
        for (int x = area.left; x < area.right; ++x)
            op(row[x], x, y);
    }
}

bool inside(const DeviceContext& dc, POINT p) {
    RECT area = intersect(dc.clip, bounds_of(*dc.surface));
    return p.x >= area.left && p.x < area.right && p.y >= area.top && p.y < area.bottom;
}

// Raster operations that need no source: fill with the brush, black, white,
// or invert. False for an operation not supported.
bool pattern_op(DeviceContext& dc, const RECT& r, DWORD rop) {
    std::uint32_t pixel = 0;
    switch (rop) {
        case PATCOPY:
            if (brush_pixel(dc.brush, pixel)) fill_logical(dc, r, pixel);
            return true;
        case PATINVERT:
            if (brush_pixel(dc.brush, pixel))
                for_each_pixel(*dc.surface, dc.clip, to_surface(dc, r),
                               [pixel](std::uint32_t& p, int, int) { p = (p ^ pixel) & 0xFFFFFF; });
            return true;
        case BLACKNESS:
            fill_logical(dc, r, 0);
            return true;
        case WHITENESS:
            fill_logical(dc, r, 0xFFFFFF);
            return true;
        case DSTINVERT:
            for_each_pixel(*dc.surface, dc.clip, to_surface(dc, r),
                           [](std::uint32_t& p, int, int) { p = ~p & 0xFFFFFF; });
            return true;
        default:
            return false;
    }
}

RECT normalized(int x, int y, int width, int height) {
    RECT r{x, y, x + width, y + height};
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    return r;
}

// Copies a width x height block from (sx, sy) of src to (dx, dy) of dst,
// all in surface coordinates, clipped to both clip rectangles. Overlapping
// blocks of one surface copy as if through a temporary.
void copy_block(Surface& dst, const RECT& dst_clip, int dx, int dy, int width, int height, Surface& src,
                const RECT& src_clip, int sx, int sy) {
    RECT from = intersect(RECT{sx, sy, sx + width, sy + height}, intersect(src_clip, bounds_of(src)));
    RECT to = offset(from, POINT{dx - sx, dy - sy});
    RECT shown = intersect(to, intersect(dst_clip, bounds_of(dst)));
    if (is_empty(shown)) return;
    int src_left = shown.left - (dx - sx);
    int src_top = shown.top - (dy - sy);
    int w = shown.right - shown.left;
    int rows = shown.bottom - shown.top;
    bool upward = &dst == &src && shown.top > src_top;
    for (int i = 0; i < rows; ++i) {
        int r = upward ? rows - 1 - i : i;
        std::memmove(dst.row(shown.top + r) + shown.left, src.row(src_top + r) + src_left,
                     static_cast<std::size_t>(w) * sizeof(std::uint32_t));
    }
}

void plot(DeviceContext& dc, int x, int y, int pen_width, std::uint32_t pixel) {
    int half = (pen_width - 1) / 2;
    fill_logical(dc, RECT{x - half, y - half, x - half + pen_width, y - half + pen_width}, pixel);
}

}   // namespace

// ---------------------------------------------------------------------------
// For the rest of the layer: objects, colours, device contexts

GdiObject* gdi_object(HGDIOBJ handle) {
    const Slot* slot = handle != 0 ? gdi().slots.find(handle) : nullptr;
    return slot != nullptr ? slot->object.get() : nullptr;
}

HGDIOBJ gdi_add(std::unique_ptr<GdiObject> object) {
    return add_object(gdi(), std::move(object));
}

HBITMAP create_bitmap(int width, int height) {
    constexpr long long kMaxPixels = 16LL * 1024 * 1024;
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels) return 0;
    auto o = std::make_unique<GdiObject>();
    o->kind = GdiKind::Bitmap;
    o->bitmap.resize(width, height, 0);
    return gdi_add(std::move(o));
}

HICON create_icon(Surface colour, std::vector<std::uint8_t> mask) {
    if (colour.width <= 0 || colour.height <= 0) return 0;
    std::size_t count = static_cast<std::size_t>(colour.width) * static_cast<std::size_t>(colour.height);
    if (colour.pixels.size() != count) colour.pixels.resize(count, 0);
    mask.resize(count, 0);
    auto o = std::make_unique<GdiObject>();
    o->kind = GdiKind::Icon;
    o->bitmap = std::move(colour);
    o->mask = std::move(mask);
    return gdi_add(std::move(o));
}

COLORREF system_color(int index) {
    return valid_sys_color(index) ? kSysColors[index] : RGB(0, 0, 0);
}

DeviceContext* dc_from_handle(HDC hdc) {
    const Slot* slot = hdc != 0 ? gdi().slots.find(hdc) : nullptr;
    return slot != nullptr ? slot->dc.get() : nullptr;
}

HDC dc_for_window(Window* w, const RECT* clip_in_client) {
    if (w == nullptr) return 0;
    Window* top = top_level_of(w);
    if (top == nullptr) return 0;
    auto dc = std::make_unique<DeviceContext>();
    dc->surface = surface_of(top);
    dc->origin = client_origin_in_surface(w);
    RECT clip = client_in_surface(w);
    if (clip_in_client != nullptr) clip = intersect(clip, offset(*clip_in_client, dc->origin));
    // A child never draws outside the client areas of the windows it sits in.
    for (Window* p = window_from_handle(w->parent); p != nullptr; p = window_from_handle(p->parent))
        clip = intersect(clip, client_in_surface(p));
    dc->clip = intersect(clip, bounds_of(*dc->surface));
    dc->window = w->handle;
    damage_surface(top, dc->clip);
    return add_dc(std::move(dc), DcKind::Window, font_handle_for(w));
}

HDC dc_for_window_frame(Window* w) {
    Window* top = w != nullptr ? top_level_of(w) : nullptr;
    if (top == nullptr) return 0;
    auto dc = std::make_unique<DeviceContext>();
    dc->surface = surface_of(top);
    dc->clip = bounds_of(*dc->surface);
    dc->window = top->handle;
    damage_surface(top, dc->clip);
    return add_dc(std::move(dc), DcKind::Window, stock(SYSTEM_FONT));
}

void release_dc(HDC hdc) {
    DeviceContext* dc = dc_from_handle(hdc);
    if (dc == nullptr) return;
    release_selection(*dc);
    gdi().slots[hdc].dc.reset();
}

void fill_rect(Surface& s, const RECT& clip, RECT r, std::uint32_t pixel) {
    RECT area = intersect(intersect(r, clip), bounds_of(s));
    for (int y = area.top; y < area.bottom; ++y)
        std::fill(s.row(y) + area.left, s.row(y) + area.right, pixel);
}

}   // namespace win16

using namespace win16;

void Win16SetNextGdiHandle(WORD handle) {
    gdi().next = handle == 0 ? 1 : handle;
}

// ---------------------------------------------------------------------------
// Objects

HBRUSH CreateSolidBrush(COLORREF color) {
    return gdi_add(make_brush(color & 0xFFFFFF, false));
}

HPEN CreatePen(int style, int width, COLORREF color) {
    return gdi_add(make_pen(color & 0xFFFFFF, width, style == PS_NULL));
}

HGDIOBJ GetStockObject(int index) {
    return index >= 0 && index < kStockCount ? stock(index) : 0;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ handle) {
    DeviceContext* dc = dc_from_handle(hdc);
    GdiObject* o = gdi_object(handle);
    if (dc == nullptr || o == nullptr) return 0;
    switch (o->kind) {
        case GdiKind::Brush:
            return swap_selection(dc->brush, handle, *o);
        case GdiKind::Pen:
            return swap_selection(dc->pen, handle, *o);
        case GdiKind::Font:
            return swap_selection(dc->font, handle, *o);
        case GdiKind::Bitmap:
            return select_bitmap(*dc, dc_kind(hdc), handle, *o);
        case GdiKind::Icon:
            return 0;
    }
    return 0;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT kind) {
    const DeviceContext* dc = dc_from_handle(hdc);
    if (dc == nullptr) return 0;
    switch (kind) {
        case OBJ_PEN:
            return dc->pen;
        case OBJ_BRUSH:
            return dc->brush;
        case OBJ_FONT:
            return dc->font;
        case OBJ_BITMAP:
            return dc->bitmap;
        default:
            return 0;
    }
}

// Stock objects are never deleted, and neither is anything still selected
// into a DC: the DC would be left drawing with a freed object.
BOOL DeleteObject(HGDIOBJ handle) {
    GdiObject* o = gdi_object(handle);
    if (o == nullptr || o->stock || o->selected_into > 0) return FALSE;
    gdi().slots[handle].object.reset();
    return TRUE;
}

COLORREF GetSysColor(int index) {
    return system_color(index);
}

HBRUSH GetSysColorBrush(int index) {
    if (!valid_sys_color(index)) return 0;
    HBRUSH& brush = gdi().sys_brushes[index];
    if (brush == 0) {
        auto o = make_brush(kSysColors[index], false);
        o->stock = true;
        brush = gdi_add(std::move(o));
    }
    return brush;
}

// ---------------------------------------------------------------------------
// Device contexts

// GetDC of no window (or of the desktop) gives a screen DC: good for
// measuring text, with nowhere visible to draw.
HDC GetDC(HWND hwnd) {
    Window* w = window_from_handle(hwnd);
    if (w == nullptr || hwnd == GetDesktopWindow()) return screen_dc(hwnd);
    return dc_for_window(w, nullptr);
}

// Releasing a window DC shows what was drawn at once, so that drawing done
// outside WM_PAINT (a button redrawn during a long operation) reaches the
// screen without waiting for the queue.
int ReleaseDC(HWND, HDC hdc) {
    DeviceContext* dc = dc_from_handle(hdc);
    if (dc == nullptr || dc_kind(hdc) == DcKind::Memory) return 0;
    bool window_dc = dc_kind(hdc) == DcKind::Window;
    HWND hwnd = dc->window;
    release_dc(hdc);
    Window* w = window_dc ? window_from_handle(hwnd) : nullptr;
    Window* top = w != nullptr ? top_level_of(w) : nullptr;
    if (top != nullptr && top->visible) present_top_level(top);
    return 1;
}

HDC CreateCompatibleDC(HDC) {
    GdiState& s = gdi();
    GdiObject* bitmap = gdi_object(s.default_bitmap);
    auto dc = std::make_unique<DeviceContext>();
    dc->surface = &bitmap->bitmap;
    dc->clip = bounds_of(bitmap->bitmap);
    dc->bitmap = s.default_bitmap;
    ++bitmap->selected_into;
    return add_dc(std::move(dc), DcKind::Memory, stock(SYSTEM_FONT));
}

// Only memory DCs are deleted; window and screen DCs go back with ReleaseDC.
BOOL DeleteDC(HDC hdc) {
    if (dc_from_handle(hdc) == nullptr || dc_kind(hdc) != DcKind::Memory) return FALSE;
    release_dc(hdc);
    return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    return create_bitmap(width, height);
}

int GetDeviceCaps(HDC, int index) {
    POINT screen = backend() != nullptr ? backend()->screen_size() : POINT{800, 600};
    switch (index) {
        case HORZRES:
            return screen.x;
        case VERTRES:
            return screen.y;
        case BITSPIXEL:
            return 24;
        case PLANES:
            return 1;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return 96;
        default:
            return 0;
    }
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    DeviceContext* dc = dc_from_handle(hdc);
    if (dc == nullptr) return kInvalidColor;
    return std::exchange(dc->text_color, color & 0xFFFFFF);
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    DeviceContext* dc = dc_from_handle(hdc);
    if (dc == nullptr) return kInvalidColor;
    return std::exchange(dc->bk_color, color & 0xFFFFFF);
}

int SetBkMode(HDC hdc, int mode) {
    DeviceContext* dc = dc_from_handle(hdc);
    if (dc == nullptr || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    return std::exchange(dc->bk_mode, mode);
}

// ---------------------------------------------------------------------------
// Rectangles, pixels and lines

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    DeviceContext* dc = dc_from_handle(hdc);
    if (dc == nullptr || rect == nullptr) return 0;
    std::uint32_t pixel = 0;
    if (brush_pixel(brush, pixel)) {
        fill_logical(*dc, *rect, pixel);
    } else if (gdi_object(brush) == nullptr) {
        return 0;
    }
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    DeviceContext* dc = dc_from_handle(hdc);
    std::uint32_t pixel = 0;
    if (dc == nullptr || rect == nullptr || !brush_pixel(brush, pixel)) return 0;
    const RECT& r = *rect;
    if (is_empty(r)) return 1;
    fill_logical(*dc, RECT{r.left, r.top, r.right, r.top + 1}, pixel);
    fill_logical(*dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, pixel);
    fill_logical(*dc, RECT{r.left, r.top, r.left + 1, r.bottom}, pixel);
    fill_logical(*dc, RECT{r.right - 1, r.top, r.right, r.bottom}, pixel);
    return 1;
}

// The outline in the pen (growing inward for a wide pen), the inside in the
// brush. Without a pen the filled area is one pixel smaller at the right and
// bottom, as in Windows.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    DeviceContext* dc = dc_from_handle(hdc);
    if (dc == nullptr) return FALSE;
    RECT r = normalized(left, top, right - left, bottom - top);
    const GdiObject* pen = gdi_object(dc->pen);
    bool has_pen = pen != nullptr && !pen->null_object;
    int inset = has_pen ? std::min(pen->pen_width, std::max(r.right - r.left, r.bottom - r.top)) : 0;
    std::uint32_t pixel = 0;
    RECT inner{r.left + inset, r.top + inset, r.right - (has_pen ? inset : 1), r.bottom - (has_pen ? inset : 1)};
    if (brush_pixel(dc->brush, pixel)) fill_logical(*dc, inner, pixel);
    if (!has_pen) return TRUE;
    std::uint32_t ink = to_pixel(pen->color);
    fill_logical(*dc, RECT{r.left, r.top, r.right, r.top + inset}, ink);
    fill_logical(*dc, RECT{r.left, r.bottom - inset, r.right, r.bottom}, ink);
    fill_logical(*dc, RECT{r.left, r.top, r.left + inset, r.bottom}, ink);
    fill_logical(*dc, RECT{r.right - inset, r.top, r.right, r.bottom}, ink);
    return TRUE;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    DeviceContext* dc = dc_from_handle(hdc);
    if (dc == nullptr) return FALSE;
    return pattern_op(*dc, normalized(x, y, width, height), rop) ? TRUE : FALSE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    DeviceContext* dc = dc_from_handle(hdc);
    if (dc == nullptr) return kInvalidColor;
    POINT p = to_surface(*dc, x, y);
    if (!inside(*dc, p)) return kInvalidColor;
    dc->surface->row(p.y)[p.x] = to_pixel(color);
    return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    DeviceContext* dc = dc_from_handle(hdc);
    if (dc == nullptr) return kInvalidColor;
    POINT p = to_surface(*dc, x, y);
    if (!inside(*dc, p)) return kInvalidColor;
    return from_pixel(dc->surface->row(p.y)[p.x]);
}

BOOL MoveTo(HDC hdc, int x, int y) {
    DeviceContext* dc = dc_from_handle(hdc);
    if (dc == nullptr) return FALSE;
    dc->pen_pos = POINT{x, y};
    return TRUE;
}

// A line from the current position up to, but not including, (x, y), which
// becomes the current position.
BOOL LineTo(HDC hdc, int x, int y) {
    DeviceContext* dc = dc_from_handle(hdc);
    if (dc == nullptr) return FALSE;
    POINT from = std::exchange(dc->pen_pos, POINT{x, y});
    const GdiObject* pen = gdi_object(dc->pen);
    if (pen == nullptr || pen->null_object) return TRUE;
    std::uint32_t ink = to_pixel(pen->color);
    int dx = std::abs(x - from.x), dy = -std::abs(y - from.y);
    int sx = from.x < x ? 1 : -1, sy = from.y < y ? 1 : -1;
    int err = dx + dy;
    for (POINT p = from; p.x != x || p.y != y;) {
        plot(*dc, p.x, p.y, pen->pen_width, ink);
        int e2 = 2 * err;
        if (e2 >= dy) err += dy, p.x += sx;
        if (e2 <= dx) err += dx, p.y += sy;
    }
    return TRUE;
}

// Every other pixel of the rectangle's edge inverted, so that drawing the
// same focus rectangle twice takes it away again.
void DrawFocusRect(HDC hdc, const RECT* rect) {
    DeviceContext* dc = dc_from_handle(hdc);
    if (dc == nullptr || rect == nullptr || is_empty(*rect)) return;
    const RECT& r = *rect;
    auto dot = [dc](int x, int y) {
        if (((x + y) & 1) != 0) return;
        POINT p = to_surface(*dc, x, y);
        if (inside(*dc, p)) dc->surface->row(p.y)[p.x] ^= 0xFFFFFF;
    };
    for (int x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
    }
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        dot(r.left, y);
        if (r.right - 1 > r.left) dot(r.right - 1, y);
    }
}

// ---------------------------------------------------------------------------
// Block transfers

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    DeviceContext* d = dc_from_handle(dest);
    if (d == nullptr || width < 0 || height < 0) return FALSE;
    if (rop != SRCCOPY) return pattern_op(*d, RECT{x, y, x + width, y + height}, rop) ? TRUE : FALSE;
    DeviceContext* s = dc_from_handle(src);
    if (s == nullptr) return FALSE;
    POINT to = to_surface(*d, x, y);
    POINT from = to_surface(*s, srcX, srcY);
    copy_block(*d->surface, d->clip, to.x, to.y, width, height, *s->surface, s->clip, from.x, from.y);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Icons

// The icon's picture where its mask is clear; the background shows through
// the rest.
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
    DeviceContext* dc = dc_from_handle(hdc);
    const GdiObject* o = gdi_object(icon);
    if (dc == nullptr || o == nullptr || o->kind != GdiKind::Icon) return FALSE;
    POINT at = to_surface(*dc, x, y);
    const Surface& picture = o->bitmap;
    RECT area = RECT{at.x, at.y, at.x + picture.width, at.y + picture.height};
    for_each_pixel(*dc->surface, dc->clip, area, [&](std::uint32_t& p, int px, int py) {
        std::size_t i = static_cast<std::size_t>(py - at.y) * picture.width + (px - at.x);
        bool opaque = i >= o->mask.size() || o->mask[i] == 0;
        if (opaque && i < picture.pixels.size()) p = picture.pixels[i];
    });
    return TRUE;
}
