// The pointer and its shapes (see pointer.h).
#include "backend/wayland/pointer.h"

#include <linux/input-event-codes.h>
#include <wayland-cursor.h>

#include <cstdlib>

#include "backend/wayland/connection.h"
#include "backend/wayland/host_window.h"

namespace win16::wayland {

namespace {

// Turns the seat's pointer events into the layer's mouse input and draws the pointer's shape from
// the cursor theme. An enter records the surface, serial and position in g_pointer; motion and
// buttons then work from that state and are dropped while no window of the program is under the
// pointer. A shape set at any time is remembered and drawn at once or at the next enter.
// pointer_stop lets only the pointer go, while pointer_finish drops the theme and cursor surface
// too.
constexpr int kDefaultCursorSize = 24;

struct Shape {
    WORD idc;
    const char* names[2];   // the theme's name, then the newer one
};
constexpr Shape kShapes[] = {
    {IDC_ARROW, {"left_ptr", "default"}},
    {IDC_WAIT, {"watch", "wait"}},
    {IDC_IBEAM, {"xterm", "text"}},
};

struct Pointer {
    wl_pointer* pointer = nullptr;
    wl_surface* over = nullptr;       // the window surface the pointer is over, null for none
    std::uint32_t enter_serial = 0;   // for setting the shape
    double x = 0, y = 0;              // in that surface
    WORD shape = IDC_ARROW;
    wl_cursor_theme* theme = nullptr;
    // Stays true after a failed load, so a missing theme is not looked for at each shape change.
    bool theme_tried = false;
    wl_surface* cursor_surface = nullptr;
};

Pointer g_pointer;

int cursor_size() {
    const char* text = std::getenv("XCURSOR_SIZE");
    // Text that is no number reads as 0 and, like a size above 256, gives the default: "48" gives
    // 48, "300" gives 24.
    int size = text != nullptr ? std::atoi(text) : 0;
    return size > 0 && size <= 256 ? size : kDefaultCursorSize;
}

wl_cursor* find_cursor(Pointer& p, WORD idc) {
    if (!p.theme_tried) {
        p.theme_tried = true;
        // The size is in buffer pixels: 24 at a buffer scale of 2 loads images for 48. A null name
        // asks for the default theme.
        p.theme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), cursor_size() * units().buffer_scale,
                                       globals().shm);
        p.cursor_surface = wl_compositor_create_surface(globals().compositor);
    }
    if (p.theme == nullptr) return nullptr;
    for (const Shape& s : kShapes) {
        if (s.idc != idc) continue;
        for (const char* name : s.names)
            if (wl_cursor* c = wl_cursor_theme_get_cursor(p.theme, name)) return c;
    }
    // With null, apply_shape leaves the pointer's image as it was.
    return nullptr;
}

// Shows the shape over the program's window the pointer is on; an image of
// a size the output's scale does not divide is shown unscaled.
void apply_shape(Pointer& p) {
    // The shape stays in p.shape, and on_enter applies it when the pointer next comes to a window.
    if (p.over == nullptr) return;
    wl_cursor* cursor = find_cursor(p, p.shape);
    if (cursor == nullptr || cursor->image_count == 0) return;
    // Only the first image is used, so an animated cursor stands still.
    wl_cursor_image* image = cursor->images[0];
    int scale = units().buffer_scale;
    // The protocol wants a buffer's size to be a multiple of its scale. At scale 2 a 48 pixel
    // image shows as 24 units, while a 25 pixel one falls back to scale 1.
    if (image->width % scale != 0 || image->height % scale != 0) scale = 1;
    wl_surface_set_buffer_scale(p.cursor_surface, scale);
    wl_surface_attach(p.cursor_surface, wl_cursor_image_get_buffer(image), 0, 0);
    wl_surface_damage(p.cursor_surface, 0, 0, static_cast<std::int32_t>(image->width),
                      static_cast<std::int32_t>(image->height));
    wl_surface_commit(p.cursor_surface);
    // The hotspot is in surface units, hence the division: 14 at scale 2 becomes 7. The serial
    // must be that of the latest enter, or the compositor ignores the request.
    wl_pointer_set_cursor(p.pointer, p.enter_serial, p.cursor_surface,
                          static_cast<std::int32_t>(image->hotspot_x) / scale,
                          static_cast<std::int32_t>(image->hotspot_y) / scale);
    flush();
}

// While a window of the program holds the capture, the pointer over
// another of its windows is nowhere near it: on Wayland the places of two
// windows say nothing of each other.
POINT pointer_on_screen(Pointer& p) {
    Window* w = window_of_surface(p.over);
    Window* captured = top_level_of(window_from_handle(GetCapture()));
    // The capture is compared by top-level window, so a captured child still gets real positions
    // within its own window. Elsewhere the event is still sent, at a point far off the screen.
    if (w == nullptr || (captured != nullptr && captured != w)) return POINT{-32768, -32768};
    return on_screen(w, p.x, p.y);
}

// A press on the caption of a window that takes input is the compositor's
// to turn into a move.
bool caption_pressed(Pointer& p, std::uint32_t serial) {
    // True means the press is used up and on_button keeps it from the layer. While the capture is
    // held the press goes to the layer instead, even on a caption.
    Window* w = window_of_surface(p.over);
    if (w == nullptr || !w->enabled || GetCapture() != 0) return false;
    if (nonclient_hit_test(w, on_screen(w, p.x, p.y)) != HTCAPTION) return false;
    begin_move(host_of(w)->toplevel, serial);
    return true;
}

void on_enter(void*, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    Pointer& p = g_pointer;
    // Surface and serial are stored before apply_shape, which reads both.
    p.over = window_of_surface(surface) != nullptr ? surface : nullptr;
    p.enter_serial = serial;
    p.x = wl_fixed_to_double(x);
    p.y = wl_fixed_to_double(y);
    apply_shape(p);
    if (p.over != nullptr) input_mouse_move(pointer_on_screen(p));
}

void on_leave(void*, wl_pointer*, std::uint32_t, wl_surface*) {
    g_pointer.over = nullptr;
}

void on_motion(void*, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    Pointer& p = g_pointer;
    p.x = wl_fixed_to_double(x);
    p.y = wl_fixed_to_double(y);
    if (p.over != nullptr) input_mouse_move(pointer_on_screen(p));
}

void on_button(void*, wl_pointer*, std::uint32_t serial, std::uint32_t, std::uint32_t button,
               std::uint32_t state) {
    Pointer& p = g_pointer;
    if (p.over == nullptr) return;
    bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
    if (down) globals().input_serial = serial;
    // The caption is tested for presses only, so a left release goes to the layer wherever it
    // falls. Buttons other than left and middle are ignored.
    if (button == BTN_MIDDLE) {
        input_middle_button(pointer_on_screen(p), down);
    } else if (button == BTN_LEFT && !(down && caption_pressed(p, serial))) {
        input_mouse_button(pointer_on_screen(p), down);
    }
}

// Scrolling is ignored, but the handlers must exist: libwayland aborts on an event whose listener
// slot is null.
void on_axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void on_frame(void*, wl_pointer*) {}
void on_axis_source(void*, wl_pointer*, std::uint32_t) {}
void on_axis_stop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void on_axis_discrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
// The last slot is axis_value120, which carries the same argument types as axis_discrete and so
// shares its handler.
const wl_pointer_listener kPointerListener{on_enter,         on_leave,        on_motion,      on_button,
                                           on_axis,          on_frame,        on_axis_source, on_axis_stop,
                                           on_axis_discrete, on_axis_discrete};

}   // namespace

void pointer_start(wl_seat* seat) {
    if (g_pointer.pointer != nullptr) return;
    g_pointer.pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(g_pointer.pointer, &kPointerListener, nullptr);
}

void pointer_stop() {
    Pointer& p = g_pointer;
    // The release request tells the compositor too; a pointer of an older version can only be
    // destroyed on the client's side.
    if (p.pointer != nullptr && wl_pointer_get_version(p.pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(p.pointer);
    else if (p.pointer != nullptr)
        wl_pointer_destroy(p.pointer);
    p.pointer = nullptr;
    // Keeps a later pointer_set_shape from reaching wl_pointer_set_cursor with no pointer.
    p.over = nullptr;
}

void pointer_finish() {
    Pointer& p = g_pointer;
    pointer_stop();
    // The surface goes before the theme, which owns the buffer attached to it.
    if (p.cursor_surface != nullptr) wl_surface_destroy(p.cursor_surface);
    if (p.theme != nullptr) wl_cursor_theme_destroy(p.theme);
    p.cursor_surface = nullptr;
    p.theme = nullptr;
    // Lets a later pointer load the theme again, at the buffer scale of that time.
    p.theme_tried = false;
}

void pointer_set_shape(WORD idc) {
    g_pointer.shape = idc;
    apply_shape(g_pointer);
}

}   // namespace win16::wayland
