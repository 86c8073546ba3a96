// Window classes and windows: the class registry, the 16-bit handle table,
// creation and destruction with their message order, the window tree and
// z-order of top-level windows, geometry, texts, and DefWindowProc.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "handle_table.h"
#include "internal.h"

namespace win16 {

namespace {

// Bounds the search in allocate_handle: one try per 16-bit value is enough to visit every nonzero
// handle before giving up.
constexpr std::size_t kHandleCount = 0x10000;
constexpr HWND kFirstHandle = 0x0100;

// Each class has its own heap block, so the WindowClass pointers that windows keep stay valid when
// the vector grows. A class's position here also gives its atom.
std::vector<std::unique_ptr<WindowClass>> g_classes;
// Owns the windows. A Window pointer holds only until send_ncdestroy_and_free empties the slot,
// and any message handler can bring that about, so look the handle up again after a SendMessage.
HandleTable<std::unique_ptr<Window>> g_windows;
HWND g_next_handle = kFirstHandle;
// Hidden windows stay in the list too. WS_EX_TOPMOST does not affect the stored order; the
// functions that walk the list apply it.
std::vector<HWND> g_z_order;   // every top-level window, bottom first
HWND g_active = 0;
HWND g_desktop = 0;
// Kept out of g_classes, so find_class does not see it, and SetClassWord refuses to change it.
WindowClass g_desktop_class{"#desktop", DefWindowProc, 0, 0, 0, 0, true};

// Compares without regard to case. The cast to unsigned char is needed because toupper is
// undefined for negative char values.
bool same_name(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

WindowClass* find_class(LPCSTR name) {
    // An integer passed in place of a name is not an address and must be turned away before
    // same_name reads it as a string. An atom from RegisterClass therefore finds no class here.
    if (name == nullptr || IS_INTRESOURCE(name)) return nullptr;
    for (auto& c : g_classes) {
        if (same_name(c->name, name)) return c.get();
    }
    return nullptr;
}

// Handles are handed out round the whole 16-bit range, so that a handle
// just freed is not at once given to a new window.
HWND allocate_handle() {
    for (std::size_t tries = 0; tries < kHandleCount; ++tries) {
        HWND h = g_next_handle;
        // After 0xFFFF comes 1, since 0 means "no window".
        g_next_handle = static_cast<HWND>(h == 0xFFFF ? 1 : h + 1);
        // The handle is only found to be free here; it counts as taken once the caller has put a
        // window in g_windows under it.
        if (h != 0 && window_from_handle(h) == nullptr) return h;
    }
    return 0;
}

// An owned window counts as top-level, because its owner is kept apart from its parent. The
// desktop also has parent 0 and has to be excluded by handle.
bool is_top_level(const Window* w) {
    return w->parent == 0 && w->handle != g_desktop;
}

int width_of(const RECT& r) {
    return r.right - r.left;
}
int height_of(const RECT& r) {
    return r.bottom - r.top;
}

const char* text_or_empty(LPCSTR text) {
    return (text == nullptr || IS_INTRESOURCE(text)) ? "" : text;
}

// The child-of-parent list or the z-order list a window sits in.
std::vector<HWND>* sibling_list(Window* w) {
    // The desktop is in neither list. For a child the result points into the parent's Window, so
    // it must not be kept beyond the parent's life.
    if (w->handle == g_desktop) return nullptr;
    if (w->parent == 0) return &g_z_order;
    Window* p = window_from_handle(w->parent);
    return p != nullptr ? &p->children : nullptr;
}

bool focus_inside(Window* w) {
    Window* f = window_from_handle(GetFocus());
    return f != nullptr && (f == w || is_descendant(w, f));
}

bool capture_inside(Window* w) {
    Window* c = window_from_handle(GetCapture());
    return c != nullptr && (c == w || is_descendant(w, c));
}

// When the active window leaves the screen its owner becomes active, else
// the topmost of the rest; raising it hands it the host's keyboard focus too,
// which no one else may do (an X server without a window manager).
void activate_next_after(Window* gone) {
    // An owner that is hidden or itself being destroyed is passed over, and the choice falls to
    // the z-order.
    Window* owner = window_from_handle(gone->owner);
    if (owner != nullptr && owner->visible && !owner->destroying) {
        raise_top_level(owner);
        return;
    }
    // The list runs bottom first and holds visible windows only, so back() is the uppermost one;
    // the window that is leaving has already been marked invisible and cannot be picked.
    auto order = top_levels_in_z_order();
    if (!order.empty()) raise_top_level(order.back());
}

// A window leaving the screen: the focus and capture it holds go, and what
// it covered is repainted.
void take_off_screen(Window* w) {
    // Focus and capture are given up before the visibility test, so a window that is already
    // hidden loses them as well.
    if (focus_inside(w)) SetFocus(0);
    if (capture_inside(w)) ReleaseCapture();
    if (!w->visible) return;
    w->visible = false;
    w->style &= ~WS_VISIBLE;
    a11y_notify(A11yChange::Hidden, w->handle);
    // A child's rect is in its parent's client coordinates, so it can be passed on directly as the
    // area of the parent to repaint.
    if (Window* p = window_from_handle(w->parent)) {
        invalidate_window(p, &w->rect, true);
    } else if (is_top_level(w)) {
        w->presented = false;
        if (backend() != nullptr) backend()->close(w);
        if (g_active == w->handle) {
            // Cleared before a successor is sought, so that activation does not treat the
            // departing window as the old active one, and 0 remains if no other window is visible.
            g_active = 0;
            activate_next_after(w);
        }
    }
}

// Marks the whole subtree before any destroy message goes out. From then on a handler's
// DestroyWindow on one of these windows returns FALSE, and CreateWindowEx refuses them as parents.
void mark_destroying(Window* w) {
    w->destroying = true;
    for (HWND c : w->children) {
        if (Window* cw = window_from_handle(c)) mark_destroying(cw);
    }
}

void send_destroy(HWND h) {
    // The parent hears WM_DESTROY before its children, while the whole subtree still exists.
    SendMessage(h, WM_DESTROY, 0, 0);
    Window* w = window_from_handle(h);
    if (w == nullptr) return;
    // Walks a copy of the handles, since a handler may change the child list during the loop.
    std::vector<HWND> children = w->children;
    for (HWND c : children)
        send_destroy(c);
}

void unlink(Window* w) {
    if (std::vector<HWND>* list = sibling_list(w)) std::erase(*list, w->handle);
}

// Children first, then the window itself: each gets WM_NCDESTROY and is
// then freed.
void send_ncdestroy_and_free(HWND h) {
    Window* w = window_from_handle(h);
    if (w == nullptr) return;
    // The copy is essential: each child removes itself from w->children through unlink while this
    // loop runs.
    std::vector<HWND> children = w->children;
    for (HWND c : children)
        send_ncdestroy_and_free(c);
    SendMessage(h, WM_NCDESTROY, 0, 0);
    // The handler may have run arbitrary code, so the pointer is fetched again.
    w = window_from_handle(h);
    if (w == nullptr) return;
    forget_window(h);
    // Unlinking a child needs its parent's Window, which still exists because children are freed
    // first.
    unlink(w);
    if (is_top_level(w) && backend() != nullptr) backend()->window_destroyed(w);
    if (g_active == h) g_active = 0;
    a11y_notify(A11yChange::Destroyed, h);
    // Frees the Window, so w must not be used after this. The slot stays with an empty pointer,
    // which window_from_handle reports as no window.
    g_windows[h].reset();
}

// The client rectangle is measured from the window's own outer corner, not from the parent or the
// screen. Call this after each change of rect, or hit tests and drawing origins use the old frame.
void update_client(Window* w) {
    w->client = nonclient_client_rect(w->style, w->exstyle, width_of(w->rect), height_of(w->rect));
}

// The first visible, enabled tab stop among a window's children.
HWND first_tab_stop(Window* w) {
    // Looks at direct children only, in creation order.
    for (HWND c : w->children) {
        Window* cw = window_from_handle(c);
        if (cw != nullptr && cw->visible && cw->enabled && (cw->style & WS_TABSTOP)) return c;
    }
    return 0;
}

void show(Window* w) {
    // The visible field and the WS_VISIBLE style bit are kept in step here and in take_off_screen;
    // change both together.
    w->visible = true;
    w->style |= WS_VISIBLE;
    w->needs_ncpaint = true;
    invalidate_window(w, nullptr, true);
    a11y_notify(A11yChange::Shown, w->handle);
}

bool point_in(const RECT& r, POINT p) {
    // The right and bottom edges are outside: a rectangle from 0 to 10 contains 9 but not 10, so
    // two adjoining windows never both claim a point.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The deepest visible, enabled descendant of w under a screen point that is
// inside w's outer rectangle.
HWND deepest_at(Window* w, POINT pt) {
    POINT origin = client_origin_on_screen(w);
    RECT client{origin.x, origin.y, origin.x + width_of(w->client), origin.y + height_of(w->client)};
    // A point on the frame, outside the client area, belongs to w itself.
    if (!point_in(client, pt)) return w->handle;
    for (HWND c : w->children) {
        Window* cw = window_from_handle(c);
        if (cw == nullptr || !cw->visible) continue;
        // Child rectangles are relative to this client origin: with the origin at x = 100, a child
        // whose left edge is 10 starts at screen x = 110.
        RECT r{origin.x + cw->rect.left, origin.y + cw->rect.top, origin.x + cw->rect.right,
               origin.y + cw->rect.bottom};
        if (!point_in(r, pt)) continue;
        // A disabled child gives the point to its parent; siblings later in the list are not
        // tried.
        if (!cw->enabled) return w->handle;
        return deepest_at(cw, pt);
    }
    return w->handle;
}

WNDCLASS to_wndclass(const WindowClass& c) {
    WNDCLASS wc{};
    wc.style = c.style;
    wc.lpfnWndProc = c.proc;
    wc.hIcon = c.icon;
    wc.hCursor = c.cursor;
    wc.hbrBackground = c.background;
    // The name points into the class's own string rather than to a copy, so it is valid only as
    // long as the class is.
    wc.lpszClassName = c.name.c_str();
    return wc;
}

// A class brush may be a real brush or, as Windows allows, a system colour
// index plus one.
HBRUSH class_brush(HBRUSH brush) {
    if (brush == 0) return 0;
    GdiObject* o = gdi_object(brush);
    // A live brush handle is tested first, so it wins over a colour index of the same value.
    if (o != nullptr && o->kind == GdiKind::Brush) return brush;
    // The offset of one keeps 0 free for "no brush": COLOR_WINDOW is 5, so a class passes 6 and
    // gets the brush of colour 5.
    if (brush <= COLOR_BTNHIGHLIGHT + 1) return GetSysColorBrush(brush - 1);
    return 0;
}

LRESULT def_get_text(Window* w, WPARAM max, LPARAM lParam) {
    char* buffer = reinterpret_cast<char*>(lParam);
    if (buffer == nullptr || max == 0) return 0;
    // max counts the terminator too: with max 5, "Window" is copied as "Wind" and 4 is returned.
    // The test for 0 above keeps max - 1 from wrapping round.
    std::size_t n = std::min<std::size_t>(w->text.size(), max - 1u);
    std::memcpy(buffer, w->text.data(), n);
    buffer[n] = '\0';
    return static_cast<LRESULT>(n);
}

LRESULT def_set_text(Window* w, LPARAM lParam) {
    w->text = text_or_empty(reinterpret_cast<LPCSTR>(lParam));
    // Only a top-level window has its frame marked and its title passed to the host; for a child
    // just the stored text changes.
    if (is_top_level(w)) {
        w->needs_ncpaint = true;
        if (backend() != nullptr) backend()->window_title_changed(w);
    }
    return TRUE;
}

LRESULT def_erase_background(Window* w, HDC hdc) {
    HBRUSH brush = class_brush(w->cls != nullptr ? w->cls->background : 0);
    // With no brush nothing is drawn, and the 0 returned says that the background was not erased.
    if (brush == 0) return 0;
    // Starts at 0, 0 because the DC counts from the client corner, whereas w->client is offset by
    // the frame.
    RECT r{0, 0, width_of(w->client), height_of(w->client)};
    FillRect(hdc, &r, brush);
    return 1;
}

LRESULT def_paint(HWND hwnd) {
    PAINTSTRUCT ps;
    // The pair is needed even though nothing is drawn: under the Windows rules BeginPaint
    // validates the update region, without which WM_PAINT would keep coming.
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    return 0;
}

}   // namespace

// ---------------------------------------------------------------------------
// The layer's own helpers

Window* window_from_handle(HWND hwnd) {
    // Takes any value: 0, a handle never given out and one whose window was freed all yield
    // nullptr.
    const std::unique_ptr<Window>* w = hwnd != 0 ? g_windows.find(hwnd) : nullptr;
    return w != nullptr ? w->get() : nullptr;
}

// Follows parents, not owners, so an owned window is its own top level. The result is nullptr if a
// parent in the chain no longer exists.
Window* top_level_of(Window* w) {
    while (w != nullptr && w->parent != 0)
        w = window_from_handle(w->parent);
    return w;
}

bool is_descendant(Window* ancestor, Window* w) {
    if (ancestor == nullptr || w == nullptr) return false;
    // The walk starts at w's parent, so a window is not its own descendant.
    for (Window* p = window_from_handle(w->parent); p != nullptr; p = window_from_handle(p->parent)) {
        if (p == ancestor) return true;
    }
    return false;
}

std::vector<Window*> top_levels_in_z_order() {
    std::vector<Window*> out;
    for (HWND h : g_z_order) {
        Window* w = window_from_handle(h);
        if (w != nullptr && w->visible) out.push_back(w);
    }
    // Moves WS_EX_TOPMOST windows to the end while keeping the order within both groups: for A, T,
    // B with only T topmost the result is A, B, T.
    std::stable_partition(out.begin(), out.end(), [](Window* w) { return (w->exstyle & WS_EX_TOPMOST) == 0; });
    return out;
}

// Searches from the bottom up, non-topmost windows first: the order of top_levels_in_z_order, but
// without building the list and stopping at the first match.
Window* first_top_level(bool (*test)(Window*)) {
    for (bool topmost : {false, true}) {
        for (HWND h : g_z_order) {
            Window* w = window_from_handle(h);
            if (w != nullptr && w->visible && ((w->exstyle & WS_EX_TOPMOST) != 0) == topmost && test(w)) return w;
        }
    }
    return nullptr;
}

// The topmost windows from the top down, then the others: the order of
// top_levels_in_z_order walked backwards, without making the list (this
// runs for every move of the pointer).
HWND window_at_screen_point(POINT pt) {
    for (bool topmost : {true, false}) {
        for (auto it = g_z_order.rbegin(); it != g_z_order.rend(); ++it) {
            Window* w = window_from_handle(*it);
            if (w == nullptr || !w->visible || ((w->exstyle & WS_EX_TOPMOST) != 0) != topmost) continue;
            if (!point_in(w->rect, pt)) continue;
            // A disabled top-level window still covers what lies beneath it: the answer is 0, not
            // the window below.
            if (!w->enabled) return 0;
            return deepest_at(w, pt);
        }
    }
    return 0;
}

POINT client_origin_in_surface(Window* w) {
    if (w == nullptr) return {0, 0};
    // A top-level window has its own surface that begins at its outer corner, so its screen
    // position is left out. With its client at (4, 24), a child at (10, 10) whose client starts at
    // (1, 1) gets (15, 35).
    if (w->parent == 0) return {w->client.left, w->client.top};
    POINT p = client_origin_in_surface(window_from_handle(w->parent));
    return {p.x + w->rect.left + w->client.left, p.y + w->rect.top + w->client.top};
}

POINT client_origin_on_screen(Window* w) {
    if (w == nullptr) return {0, 0};
    // Here the top-level window's place on the screen counts as well; otherwise the sum is that of
    // client_origin_in_surface.
    if (w->parent == 0) return {w->rect.left + w->client.left, w->rect.top + w->client.top};
    POINT p = client_origin_on_screen(window_from_handle(w->parent));
    return {p.x + w->rect.left + w->client.left, p.y + w->rect.top + w->client.top};
}

void activate_top_level(Window* w) {
    // Activating the window that is already active does nothing, so no second notification is
    // sent.
    if (w == nullptr || g_active == w->handle) return;
    HWND old_active = g_active;
    // Both the old and the new active window have their frames marked for repainting. The z-order
    // is left alone; that is raise_top_level's part.
    if (Window* old = window_from_handle(g_active)) old->needs_ncpaint = true;
    g_active = w->handle;
    w->needs_ncpaint = true;
    a11y_notify(A11yChange::Activated, g_active, old_active);
}

void host_activation_changed(Window* w, bool active) {
    // The field holds the opposite of active, so equality with !active means nothing has changed.
    // g_active is not affected.
    if (w == nullptr || w->inactive_on_desktop == !active) return;
    w->inactive_on_desktop = !active;
    w->needs_ncpaint = true;
}

void raise_top_level(Window* w) {
    if (w == nullptr || !is_top_level(w)) return;
    std::erase(g_z_order, w->handle);
    // The end of the list is the top. A window without WS_EX_TOPMOST still ranks below the topmost
    // ones, as the functions reading the list put those last.
    g_z_order.push_back(w->handle);
    if (backend() != nullptr) backend()->window_raised(w);
    activate_top_level(w);
}

HWND create_desktop_window(POINT screen_size) {
    // The desktop is made once; later calls return the same handle and ignore the size given.
    if (g_desktop != 0) return g_desktop;
    HWND h = allocate_handle();
    auto w = std::make_unique<Window>();
    w->handle = h;
    w->cls = &g_desktop_class;
    w->proc = DefWindowProc;
    w->rect = {0, 0, screen_size.x, screen_size.y};
    w->client = w->rect;
    w->visible = true;
    w->style = WS_VISIBLE;
    // It goes into the handle table but not into g_z_order and gets no surface, so
    // window_at_screen_point does not return it: a point over no other window gives 0.
    g_windows[h] = std::move(w);
    g_desktop = h;
    return h;
}

}   // namespace win16

using namespace win16;

// ---------------------------------------------------------------------------
// Classes

ATOM RegisterClass(const WNDCLASS* wc) {
    if (wc == nullptr || wc->lpfnWndProc == nullptr) return 0;
    if (wc->lpszClassName == nullptr || IS_INTRESOURCE(wc->lpszClassName) || wc->lpszClassName[0] == '\0')
        return 0;
    // A second registration of a name fails, even when it differs only in case.
    if (find_class(wc->lpszClassName) != nullptr) return 0;
    // Keeps the atom below within 16 bits: the last class allowed has index 0x3FFE and gets
    // 0xFFFE.
    if (g_classes.size() >= 0x3FFF) return 0;
    auto c = std::make_unique<WindowClass>();
    c->name = wc->lpszClassName;
    c->proc = wc->lpfnWndProc;
    c->style = wc->style;
    c->icon = wc->hIcon;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    g_classes.push_back(std::move(c));
    return static_cast<ATOM>(0xC000 + g_classes.size() - 1);
}

BOOL GetClassInfo(HINSTANCE, LPCSTR className, WNDCLASS* wc) {
    WindowClass* c = find_class(className);
    if (c == nullptr) return FALSE;
    // The caller may pass a null wc just to ask whether the class exists.
    if (wc != nullptr) *wc = to_wndclass(*c);
    return TRUE;
}

WORD GetClassWord(HWND hwnd, int index) {
    Window* w = window_from_handle(hwnd);
    if (w == nullptr || w->cls == nullptr) return 0;
    switch (index) {
        case GCW_HBRBACKGROUND:
            return w->cls->background;
        case GCW_HCURSOR:
            return w->cls->cursor;
        case GCW_HICON:
            return w->cls->icon;
        default:
            return 0;
    }
}

// The class is shared, so a change made through one window applies to all windows of its class. A
// return of 0 can mean failure or that the old value was 0.
WORD SetClassWord(HWND hwnd, int index, WORD value) {
    Window* w = window_from_handle(hwnd);
    if (w == nullptr || w->cls == nullptr || w->cls == &g_desktop_class) return 0;
    WindowClass* c = w->cls;
    WORD old = 0;
    switch (index) {
        case GCW_HBRBACKGROUND:
            old = std::exchange(c->background, value);
            break;
        case GCW_HCURSOR:
            old = std::exchange(c->cursor, value);
            break;
        case GCW_HICON:
            old = std::exchange(c->icon, value);
            // The host shows the class icon of every top-level window of the class.
            for (HWND h : g_z_order) {
                Window* t = window_from_handle(h);
                if (t != nullptr && t->cls == c && backend() != nullptr)
                    backend()->window_icon_changed(t, icon_object(value));
            }
            break;
        default:
            return 0;
    }
    return old;
}

int GetClassName(HWND hwnd, LPSTR buffer, int maxCount) {
    Window* w = window_from_handle(hwnd);
    if (w == nullptr || w->cls == nullptr || buffer == nullptr || maxCount <= 0) return 0;
    // One place is kept for the terminator: with maxCount 4, "Button" is returned as "But" and the
    // result is 3.
    std::size_t n = std::min<std::size_t>(w->cls->name.size(), static_cast<std::size_t>(maxCount - 1));
    std::memcpy(buffer, w->cls->name.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// ---------------------------------------------------------------------------
// Creation and destruction

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE hInstance, void* param) {
    WindowClass* cls = find_class(className);
    if (cls == nullptr) return 0;
    // Naming the desktop as parent is the same as naming none, so a WS_CHILD window asked for
    // there is refused by the next test.
    if (parent == g_desktop) parent = 0;
    Window* parent_w = window_from_handle(parent);
    if ((parent != 0 && (parent_w == nullptr || parent_w->destroying)) ||
        ((style & WS_CHILD) && parent_w == nullptr))
        return 0;
    // An owned top-level window is still top-level here; its owner is the
    // top-level window of the parent it was given.
    Window* owner = !(style & WS_CHILD) ? top_level_of(parent_w) : nullptr;
    // Without WS_CHILD the given parent serves only to find the owner; clearing it sends the
    // window down the top-level path below.
    if (!(style & WS_CHILD)) parent_w = nullptr;
    HWND h = allocate_handle();
    if (h == 0) return 0;

    auto owned = std::make_unique<Window>();
    Window* w = owned.get();
    w->handle = h;
    w->cls = cls;
    w->proc = cls->proc;
    // Visibility is held back until the creation messages have succeeded; ShowWindow at the end
    // then sets the bit with its usual messages.
    w->style = style & ~WS_VISIBLE;
    w->exstyle = exStyle;
    w->enabled = (style & WS_DISABLED) == 0;
    w->text = text_or_empty(windowName);
    w->owner = owner != nullptr ? owner->handle : 0;
    // Negative sizes become 0, so right and bottom never lie before left and top.
    w->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
    update_client(w);
    // The window must be in the table before the first message, because its procedure reaches it
    // only through the handle.
    g_windows[h] = std::move(owned);
    if (parent_w != nullptr) {
        w->parent = parent_w->handle;
        // For a child the menu argument is its control id, the value GetDlgItem searches for.
        w->id = menuOrId;
        parent_w->children.push_back(h);
    } else {
        // Only top-level windows get a surface; children find their place in it through
        // client_origin_in_surface.
        w->surface = std::make_unique<Surface>();
        w->surface->resize(width_of(w->rect), height_of(w->rect));
        g_z_order.push_back(h);
        if (backend() != nullptr) {
            backend()->window_created(w);
            if (cls->icon != 0) backend()->window_icon_changed(w, icon_object(cls->icon));
        }
    }

    CREATESTRUCT cs{param, hInstance, menuOrId, parent,     height,    width,
                    y,     x,         style,    windowName, className, exStyle};
    // A 0 from WM_NCCREATE or -1 from WM_CREATE cancels the creation; after a refused WM_NCCREATE,
    // WM_CREATE is not sent. DestroyWindow still sends the destroy messages to the half-made
    // window.
    if (SendMessage(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0 ||
        SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        return 0;
    }
    // The window may have destroyed itself while handling WM_CREATE, hence the test here and again
    // after ShowWindow.
    if ((style & WS_VISIBLE) && IsWindow(h)) ShowWindow(h, SW_SHOW);
    return IsWindow(h) ? h : 0;
}

BOOL DestroyWindow(HWND hwnd) {
    Window* w = window_from_handle(hwnd);
    // The destroying test stops a handler from starting the same destruction again from inside.
    if (w == nullptr || w->destroying || hwnd == g_desktop) return FALSE;
    // The order matters: the window leaves the screen while the tree is whole, then the subtree is
    // marked, then the messages go out. For a parent P with child C they are WM_DESTROY to P and
    // C, then WM_NCDESTROY to C and P.
    take_off_screen(w);
    mark_destroying(w);
    send_destroy(hwnd);
    send_ncdestroy_and_free(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return window_from_handle(hwnd) != nullptr;
}

BOOL IsWindowVisible(HWND hwnd) {
    Window* w = window_from_handle(hwnd);
    // Every ancestor must be visible as well. An unknown handle skips the loop and is answered by
    // the last line.
    for (; w != nullptr; w = window_from_handle(w->parent)) {
        if (!w->visible) return FALSE;
    }
    return hwnd != 0 && IsWindow(hwnd);
}

BOOL IsChild(HWND parent, HWND hwnd) {
    return is_descendant(window_from_handle(parent), window_from_handle(hwnd));
}

HWND GetParent(HWND hwnd) {
    Window* w = window_from_handle(hwnd);
    // An owned top-level window gives 0, since only the parent field is read.
    return w != nullptr ? w->parent : 0;
}

HWND GetDesktopWindow() {
    return g_desktop;
}

HWND GetDlgItem(HWND dialog, int id) {
    Window* d = window_from_handle(dialog);
    if (d == nullptr) return 0;
    for (HWND c : d->children) {
        Window* cw = window_from_handle(c);
        // Only direct children are searched and the first match wins. The id is cut to 16 bits, so
        // -1 is looked for as 0xFFFF.
        if (cw != nullptr && cw->id == static_cast<WORD>(id)) return c;
    }
    return 0;
}

int GetDlgCtrlID(HWND hwnd) {
    Window* w = window_from_handle(hwnd);
    return (w != nullptr && w->parent != 0) ? w->id : 0;
}

DWORD GetWindowStyle(HWND hwnd) {
    Window* w = window_from_handle(hwnd);
    return w != nullptr ? w->style : 0;
}

DWORD GetWindowExStyle(HWND hwnd) {
    Window* w = window_from_handle(hwnd);
    return w != nullptr ? w->exstyle : 0;
}

// Siblings of a child are its parent's children in creation order; those of
// a top-level window are the top-level windows from the top down.
HWND GetWindow(HWND hwnd, UINT relation) {
    Window* w = window_from_handle(hwnd);
    if (w == nullptr) return 0;
    if (relation == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
    std::vector<HWND>* list = sibling_list(w);
    if (list == nullptr || list->empty()) return 0;
    // A copy, so that reversing it leaves the real z-order untouched.
    std::vector<HWND> order = *list;
    // With g_z_order A, B, C the caller sees C, B, A: GW_HWNDFIRST gives C, and GW_HWNDNEXT from C
    // gives B.
    if (w->parent == 0) std::reverse(order.begin(), order.end());
    auto it = std::find(order.begin(), order.end(), hwnd);
    switch (relation) {
        case GW_HWNDFIRST:
            return order.front();
        case GW_HWNDLAST:
            return order.back();
        case GW_HWNDNEXT:
            return (it == order.end() || it + 1 == order.end()) ? 0 : *(it + 1);
        case GW_HWNDPREV:
            return (it == order.end() || it == order.begin()) ? 0 : *(it - 1);
        default:
            return 0;
    }
}

HWND GetActiveWindow() {
    return IsWindow(g_active) ? g_active : 0;
}

// ---------------------------------------------------------------------------
// Texts

int GetWindowText(HWND hwnd, LPSTR buffer, int maxCount) {
    if (buffer == nullptr || maxCount <= 0) return 0;
    // Leaves a valid empty string if the window does not exist or its procedure ignores the
    // message.
    buffer[0] = '\0';
    // The count travels in a 16-bit WPARAM, where 0x10000 would turn into 0.
    WPARAM max = static_cast<WPARAM>(std::min(maxCount, 0xFFFF));
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, max, reinterpret_cast<LPARAM>(buffer)));
}

BOOL SetWindowText(HWND hwnd, LPCSTR text) {
    if (!IsWindow(hwnd)) return FALSE;
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text_or_empty(text))) != 0;
}

int GetWindowTextLength(HWND hwnd) {
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---------------------------------------------------------------------------
// Geometry and state

void GetClientRect(HWND hwnd, RECT* rect) {
    if (rect == nullptr) return;
    Window* w = window_from_handle(hwnd);
    *rect = RECT{};
    // Client rectangles start at 0, 0 whatever the frame; an unknown window leaves the empty
    // rectangle set above.
    if (w != nullptr) *rect = {0, 0, width_of(w->client), height_of(w->client)};
}

void GetWindowRect(HWND hwnd, RECT* rect) {
    if (rect == nullptr) return;
    Window* w = window_from_handle(hwnd);
    *rect = RECT{};
    if (w == nullptr) return;
    // A top-level rect is already in screen coordinates; a child's must be shifted by its parent's
    // client origin.
    if (w->parent == 0) {
        *rect = w->rect;
        return;
    }
    POINT o = client_origin_on_screen(window_from_handle(w->parent));
    *rect = {o.x + w->rect.left, o.y + w->rect.top, o.x + w->rect.right, o.y + w->rect.bottom};
}

void ClientToScreen(HWND hwnd, POINT* pt) {
    Window* w = window_from_handle(hwnd);
    if (w == nullptr || pt == nullptr) return;
    POINT o = client_origin_on_screen(w);
    pt->x += o.x;
    pt->y += o.y;
}

void ScreenToClient(HWND hwnd, POINT* pt) {
    Window* w = window_from_handle(hwnd);
    if (w == nullptr || pt == nullptr) return;
    POINT o = client_origin_on_screen(w);
    pt->x -= o.x;
    pt->y -= o.y;
}

HWND WindowFromPoint(POINT screenPoint) {
    return window_at_screen_point(screenPoint);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    Window* w = window_from_handle(hwnd);
    if (w == nullptr || hwnd == g_desktop) return FALSE;
    RECT old = w->rect;
    RECT now{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    bool moved = old.left != now.left || old.top != now.top;
    bool sized = width_of(old) != width_of(now) || height_of(old) != height_of(now);
    // Nothing changed: no message is sent and nothing is repainted, even when repaint is set.
    if (!moved && !sized) return TRUE;
    Window* parent = window_from_handle(w->parent);
    // The area being left must be invalidated while the old rectangle is at hand, or the parent
    // would keep the child's old image.
    if (parent != nullptr && w->visible) invalidate_window(parent, &old, true);
    w->rect = now;
    // Geometry is complete before WM_MOVE and WM_SIZE go out, so handlers that ask for it get the
    // new values.
    update_client(w);
    if (w->surface && sized) {
        w->surface->resize(width_of(now), height_of(now));
        w->needs_ncpaint = true;
        invalidate_window(w, nullptr, true);
    }
    if (parent == nullptr && backend() != nullptr) backend()->window_moved(w);
    if (moved) {
        // WM_MOVE carries the client corner, relative to the parent's client area for a child and
        // to the screen for a top-level window. A child moved to (10, 20) whose client starts at
        // (1, 1) reports (11, 21).
        POINT o = parent != nullptr ? POINT{now.left + w->client.left, now.top + w->client.top}
                                    : client_origin_on_screen(w);
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(o.x), static_cast<WORD>(o.y)));
    }
    // The WM_MOVE handler may have destroyed the window.
    if (sized && IsWindow(hwnd)) {
        SendMessage(hwnd, WM_SIZE, 0,
                    MAKELPARAM(static_cast<WORD>(width_of(w->client)), static_cast<WORD>(height_of(w->client))));
    }
    if ((w = window_from_handle(hwnd)) == nullptr) return TRUE;
    // A visible child is repainted whatever repaint says; the flag matters only for a top-level
    // window that moved without changing size.
    if (parent != nullptr && w->visible) {
        w->needs_ncpaint = true;
        invalidate_window(parent, &w->rect, true);
    } else if (repaint && w->visible) {
        invalidate_window(w, nullptr, true);
    }
    return TRUE;
}

// SW_SHOW on a top-level window raises and activates it and, unless the
// focus is already inside, gives the focus to its first tab stop (the
// window itself when it has none).
BOOL ShowWindow(HWND hwnd, int cmd) {
    Window* w = window_from_handle(hwnd);
    if (w == nullptr || hwnd == g_desktop) return FALSE;
    bool was_visible = w->visible;
    // Every command other than SW_HIDE simply shows the window.
    bool wanted = cmd != SW_HIDE;
    if (wanted != was_visible) {
        // Sent only when visibility changes, and before it does, so the handler still sees the old
        // state.
        SendMessage(hwnd, WM_SHOWWINDOW, wanted ? TRUE : FALSE, 0);
        if ((w = window_from_handle(hwnd)) == nullptr) return was_visible;
        if (wanted)
            show(w);
        else
            take_off_screen(w);
    }
    // Runs for a window that was already visible too, so showing it again brings it to the front.
    if (wanted && is_top_level(w)) {
        raise_top_level(w);
        if (!focus_inside(w)) {
            HWND first = first_tab_stop(w);
            SetFocus(first != 0 ? first : hwnd);
        }
    }
    return was_visible ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = window_from_handle(hwnd);
    if (w == nullptr) return FALSE;
    bool was_disabled = !w->enabled;
    bool wanted = enable != FALSE;
    // The return value tells whether the window was disabled before, not whether the call
    // succeeded; with no change, WM_ENABLE is not sent.
    if (wanted == w->enabled) return was_disabled;
    w->enabled = wanted;
    if (wanted)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    // A disabled window must not keep the focus, and neither may its descendants.
    if (!wanted && focus_inside(w)) SetFocus(0);
    SendMessage(hwnd, WM_ENABLE, wanted ? TRUE : FALSE, 0);
    if ((w = window_from_handle(hwnd)) != nullptr && w->visible) invalidate_window(w, nullptr, true);
    return was_disabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = window_from_handle(hwnd);
    return (w != nullptr && w->enabled) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Window procedures

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = window_from_handle(hwnd);
    if (w == nullptr) return 0;
    switch (message) {
        case WM_NCCREATE:
            // CreateWindowEx takes 0 as a refusal, so without this case windows relying on the
            // default handling could not be created.
            return TRUE;
        case WM_SETTEXT:
            return def_set_text(w, lParam);
        case WM_GETTEXT:
            return def_get_text(w, wParam, lParam);
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->text.size());
        case WM_PAINT:
            return def_paint(hwnd);
        case WM_NCPAINT:
            nonclient_paint(w);
            return 0;
        case WM_ERASEBKGND:
            return def_erase_background(w, wParam);
        case WM_CTLCOLOR:
            // Sets the DC's colours and returns a brush of the same background colour, so the
            // boxes behind opaque text match the fill.
            SetTextColor(wParam, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(wParam, GetSysColor(COLOR_WINDOW));
            return GetSysColorBrush(COLOR_WINDOW);
        case WM_CLOSE:
            // Closing destroys by default; a procedure that wants to ask first must handle
            // WM_CLOSE and not pass it on.
            DestroyWindow(hwnd);
            return 0;
        case WM_NCHITTEST: {
            // The casts to short keep the sign, as a point can lie left of or above the screen's
            // origin: 0xFFFB becomes -5, not 65531.
            POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            return nonclient_hit_test(w, pt);
        }
        case WM_SETFONT:
            w->font = wParam;
            // The low word of lParam is the caller's request to redraw at once; the font is stored
            // either way.
            if (LOWORD(lParam) != 0 && w->visible) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return w->font;
        case WM_CANCELMODE:
            if (GetCapture() == hwnd) ReleaseCapture();
            return 0;
        default:
            return 0;
    }
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Calls the procedure directly with the handle unchecked, as a replacement procedure does to
    // pass messages on to the one it replaced.
    return proc != nullptr ? proc(hwnd, message, wParam, lParam) : 0;
}
