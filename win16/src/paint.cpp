// Painting: each window's invalid area kept as one rectangle, WM_PAINT and
// WM_NCPAINT handed out parents first, BeginPaint/EndPaint, and presenting
// the top-level surfaces that changed.
//
// A parent's device context is not clipped around its children. Instead,
// invalidating a parent also invalidates the children it overlaps, and
// children paint after their parent, so a parent's repaint never leaves its
// controls wiped.
#include <algorithm>

#include "internal.h"

namespace win16 {

namespace {

// A guard against a window procedure that never validates: after this many
// WM_PAINTs in one go, whatever is left is validated unpainted.
constexpr int kMaxPaintsPerPass = 10000;

int width_of(const RECT& r) {
    return r.right - r.left;
}
int height_of(const RECT& r) {
    return r.bottom - r.top;
}
bool is_empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

RECT intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return is_empty(r) ? RECT{} : r;
}

RECT unite(const RECT& a, const RECT& b) {
    if (is_empty(a)) return b;
    if (is_empty(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

RECT client_bounds(const Window* w) {
    return {0, 0, width_of(w->client), height_of(w->client)};
}

void validate(Window* w) {
    w->needs_paint = false;
    w->needs_erase = false;
    w->invalid = RECT{};
}

HWND first_needing_paint(Window* w) {
    if (w == nullptr || !w->visible) return 0;
    if (w->needs_paint) return w->handle;
    for (HWND c : w->children) {
        if (HWND h = first_needing_paint(window_from_handle(c))) return h;
    }
    return 0;
}

// The part of a parent's client area that a child covers, in the child's
// client coordinates; a child with a frame also needs that redrawn.
void invalidate_children(Window* w, const RECT& area, bool erase) {
    for (HWND c : w->children) {
        Window* cw = window_from_handle(c);
        if (cw == nullptr || !cw->visible) continue;
        if (is_empty(intersect(area, cw->rect))) continue;
        int dx = cw->rect.left + cw->client.left;
        int dy = cw->rect.top + cw->client.top;
        RECT local{area.left - dx, area.top - dy, area.right - dx, area.bottom - dy};
        bool framed = width_of(cw->client) != width_of(cw->rect) || height_of(cw->client) != height_of(cw->rect);
        if (framed) {
            // The child paints its frame in BeginPaint, so it needs a
            // WM_PAINT even when only the frame was covered.
            cw->needs_ncpaint = true;
            cw->needs_paint = true;
            cw->needs_erase = cw->needs_erase || erase;
        }
        invalidate_window(cw, &local, erase);
    }
}

void paint_frames_of(Window* w) {
    if (w->needs_ncpaint) {
        w->needs_ncpaint = false;
        SendMessage(w->handle, WM_NCPAINT, 0, 0);
    }
}

// Paints w and everything inside it that needs it, parents first.
void paint_tree_now(HWND hwnd) {
    for (int i = 0; i < kMaxPaintsPerPass; ++i) {
        HWND next = next_window_to_paint_within(window_from_handle(hwnd));
        if (next == 0) return;
        SendMessage(next, WM_PAINT, 0, 0);
        if (Window* w = window_from_handle(next); w != nullptr && w->needs_paint) validate(w);
    }
}

// A window's first picture after it is shown goes to the host only when it
// is finished: its frame and every window inside it painted. From then on
// each present shows what is drawn.
bool ready_to_present(Window* top) {
    return top->presented || (!top->needs_ncpaint && first_needing_paint(top) == 0);
}

// Whether the window's tree needs a frame or a paint, or its surface a
// present.
bool has_work(Window* top) {
    return top->needs_ncpaint || first_needing_paint(top) != 0 ||
           (!is_empty(top->damage) && ready_to_present(top));
}

// Shown, and its first picture still being painted.
bool first_picture_pending(Window* top) {
    return !top->presented && has_work(top);
}

}   // namespace

// While a window just shown is being painted, those already on the screen
// keep their pictures: what showing it changed in them (an owner's frame
// turned inactive, its default button given up) appears together with it,
// never as a frame of its own before it.
void present_top_level(Window* top) {
    if (is_empty(top->damage) || !ready_to_present(top) || backend() == nullptr) return;
    if (top->presented && first_top_level(first_picture_pending) != nullptr) return;
    RECT damaged = top->damage;
    top->damage = RECT{};
    if (top->presented) return backend()->present(top, damaged);
    top->presented = true;
    backend()->show(top);
}

void damage_surface(Window* top, const RECT& part) {
    if (top == nullptr || !top->surface) return;
    RECT inside = intersect(part, RECT{0, 0, top->surface->width, top->surface->height});
    top->damage = unite(top->damage, inside);
}

void invalidate_window(Window* w, const RECT* client_rect, bool erase) {
    if (w == nullptr) return;
    RECT bounds = client_bounds(w);
    RECT area = client_rect != nullptr ? intersect(*client_rect, bounds) : bounds;
    if (!is_empty(area)) {
        w->invalid = w->needs_paint ? unite(w->invalid, area) : area;
        w->needs_paint = true;
        w->needs_erase = w->needs_erase || erase;
    }
    if (!is_empty(area)) invalidate_children(w, area, erase);
}

HWND next_window_to_paint_within(Window* root) {
    return first_needing_paint(root);
}

HWND next_window_to_paint() {
    Window* top = first_top_level([](Window* w) { return first_needing_paint(w) != 0; });
    return top != nullptr ? first_needing_paint(top) : 0;
}

void paint_pending_frames() {
    for (Window* top : top_levels_in_z_order())
        paint_frames_of(top);
}

// The uppermost first: a window just shown goes to the screen before the
// windows beneath it that it changed.
void present_dirty_surfaces() {
    auto order = top_levels_in_z_order();
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        present_top_level(*it);
}

// An idle pass with nothing to paint or present (after every pointer move,
// say) costs one look at each window and makes no list.
void paint_and_present_all() {
    if (first_top_level(has_work) == nullptr) return;
    paint_pending_frames();
    for (Window* top : top_levels_in_z_order())
        paint_tree_now(top->handle);
    paint_pending_frames();
    present_dirty_surfaces();
}

}   // namespace win16

using namespace win16;

void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (hwnd == 0) {
        for (Window* top : top_levels_in_z_order()) {
            top->needs_ncpaint = true;
            invalidate_window(top, nullptr, erase != FALSE);
        }
        return;
    }
    invalidate_window(window_from_handle(hwnd), rect, erase != FALSE);
}

// With one rectangle per window, validating a part only trims the invalid
// rectangle when the part takes off a whole side of it.
void ValidateRect(HWND hwnd, const RECT* rect) {
    Window* w = window_from_handle(hwnd);
    if (w == nullptr || !w->needs_paint) return;
    if (rect == nullptr) {
        validate(w);
        return;
    }
    RECT& inv = w->invalid;
    const RECT& v = *rect;
    bool spans_x = v.left <= inv.left && v.right >= inv.right;
    bool spans_y = v.top <= inv.top && v.bottom >= inv.bottom;
    if (spans_x && spans_y) {
        validate(w);
        return;
    }
    if (spans_x && v.top <= inv.top && v.bottom > inv.top)
        inv.top = v.bottom;
    else if (spans_x && v.bottom >= inv.bottom && v.top < inv.bottom)
        inv.bottom = v.top;
    else if (spans_y && v.left <= inv.left && v.right > inv.left)
        inv.left = v.right;
    else if (spans_y && v.right >= inv.right && v.left < inv.right)
        inv.right = v.left;
    if (is_empty(inv)) validate(w);
}

void UpdateWindow(HWND hwnd) {
    Window* w = window_from_handle(hwnd);
    if (w == nullptr || !IsWindowVisible(hwnd)) return;
    if (w->parent == 0) paint_frames_of(w);
    paint_tree_now(hwnd);
    if (Window* top = top_level_of(window_from_handle(hwnd))) present_top_level(top);
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
    Window* w = window_from_handle(hwnd);
    if (w == nullptr || !w->needs_paint) {
        if (rect != nullptr) *rect = RECT{};
        return FALSE;
    }
    if (rect != nullptr) *rect = w->invalid;
    if (erase && w->needs_erase) {
        w->needs_erase = false;
        HDC hdc = dc_for_window(w, &w->invalid);
        SendMessage(hwnd, WM_ERASEBKGND, hdc, 0);
        release_dc(hdc);
    }
    return is_empty(w->invalid) ? FALSE : TRUE;
}

// The frame first (a control's border may have been painted over by its
// parent), then the background when asked for, then the DC clipped to the
// invalid rectangle; the window is valid from here on.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    Window* w = window_from_handle(hwnd);
    if (w == nullptr || ps == nullptr) return 0;
    paint_frames_of(w);
    if ((w = window_from_handle(hwnd)) == nullptr) return 0;
    RECT area = w->needs_paint ? w->invalid : RECT{};
    bool erase = w->needs_erase;
    validate(w);
    HDC hdc = dc_for_window(w, &area);
    bool erased = false;
    if (erase && hdc != 0) erased = SendMessage(hwnd, WM_ERASEBKGND, hdc, 0) != 0;
    ps->hdc = hdc;
    ps->fErase = (erase && !erased) ? TRUE : FALSE;
    ps->rcPaint = area;
    return hdc;
}

void EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (ps != nullptr && ps->hdc != 0) release_dc(ps->hdc);
}
