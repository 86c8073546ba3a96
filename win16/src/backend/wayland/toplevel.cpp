// Top-level windows over xdg-shell (see toplevel.h).
#include "backend/wayland/toplevel.h"

#include "backend/wayland/connection.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace win16::wayland {

namespace {

// Builds a window's xdg-shell objects and passes the compositor's events to its owner through the
// callbacks in Toplevel. open_toplevel commits a surface without a buffer, and the first configure
// answers it by calling configured_first; until then no buffer may be attached. The listeners keep
// the Toplevel's address, so it must stay in place until close_toplevel.
constexpr const char* kApplicationId = "kelvora-lite";   // the desktop entry's name

// Every configure is acknowledged; after the first, a commit lets the
// compositor take the acknowledgement at once (tiling compositors wait for
// it), with the buffer already attached.
void on_configure(void* data, xdg_surface* xdg, std::uint32_t serial) {
    auto& t = *static_cast<Toplevel*>(data);
    xdg_surface_ack_configure(xdg, serial);
    if (t.configured) {
        wl_surface_commit(t.surface);
        return;
    }
    // Set before the callback, so that code run from it already sees the window as configured.
    t.configured = true;
    if (t.configured_first != nullptr) t.configured_first(t.owner);
}
const xdg_surface_listener kSurfaceListener{on_configure};

// Only a change counts: a window not yet activated by the compositor (just
// made) shows as the layer has it.
void on_toplevel_configure(void* data, xdg_toplevel*, std::int32_t, std::int32_t, wl_array* states) {
    auto& t = *static_cast<Toplevel*>(data);
    bool activated = false;
    const auto* state = static_cast<const std::uint32_t*>(states->data);
    // The array's size is in bytes: 8 bytes hold two 32-bit states. An empty array leaves
    // activated false.
    for (std::size_t i = 0; i < states->size / sizeof *state; ++i)
        activated = activated || state[i] == XDG_TOPLEVEL_STATE_ACTIVATED;
    if (activated == t.activated) return;
    t.activated = activated;
    if (t.activation_changed != nullptr) t.activation_changed(t.owner, activated);
}
void on_bounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void on_capabilities(void*, xdg_toplevel*, wl_array*) {}
void on_close(void* data, xdg_toplevel*) {
    auto& t = *static_cast<Toplevel*>(data);
    if (t.close_asked != nullptr) t.close_asked(t.owner);
}
const xdg_toplevel_listener kToplevelListener{on_toplevel_configure, on_close, on_bounds, on_capabilities};

}   // namespace

void open_toplevel(Toplevel& t, const char* title_utf8, xdg_toplevel* parent, int width, int height) {
    Globals& g = globals();
    t.configured = false;
    t.surface = wl_compositor_create_surface(g.compositor);
    // The owner is copied into the surface here, so it must be set before opening; a later change
    // to t.owner reaches the callbacks but not the surface.
    wl_surface_set_user_data(t.surface, t.owner);
    t.xdg = xdg_wm_base_get_xdg_surface(g.wm_base, t.surface);
    xdg_surface_add_listener(t.xdg, &kSurfaceListener, &t);
    t.role = xdg_surface_get_toplevel(t.xdg);
    xdg_toplevel_add_listener(t.role, &kToplevelListener, &t);
    if (parent != nullptr) xdg_toplevel_set_parent(t.role, parent);
    xdg_toplevel_set_app_id(t.role, kApplicationId);
    xdg_toplevel_set_title(t.role, title_utf8);
    // Needs the role made above, since set_toplevel_size does nothing without one. The limits are
    // pending state, which the commit below sends along.
    set_toplevel_size(t, width, height);
    if (g.decorations != nullptr) {
        t.decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(g.decorations, t.role);
        zxdg_toplevel_decoration_v1_set_mode(t.decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE);
    }
    // xdg-shell wants this first commit without a buffer; it is what brings the first configure.
    wl_surface_commit(t.surface);
    flush();
}

void close_toplevel(Toplevel& t) {
    if (t.surface == nullptr) return;
    // Objects go in reverse order of their making: the protocol wants the decoration gone before
    // its toplevel, the role before the xdg_surface, and that before the wl_surface.
    if (t.decoration != nullptr) zxdg_toplevel_decoration_v1_destroy(t.decoration);
    xdg_toplevel_destroy(t.role);
    xdg_surface_destroy(t.xdg);
    wl_surface_destroy(t.surface);
    flush();
    t.surface = nullptr;
    t.xdg = nullptr;
    t.role = nullptr;
    t.decoration = nullptr;
    t.configured = false;
    t.activated = false;
    // Zeroed so that reopening at the same size sends the limits again; set_toplevel_size would
    // otherwise see no change and skip them.
    t.width = t.height = 0;
}

void set_toplevel_title(Toplevel& t, const char* title_utf8) {
    if (t.role != nullptr) xdg_toplevel_set_title(t.role, title_utf8);
}

void set_toplevel_size(Toplevel& t, int width, int height) {
    if (t.role == nullptr || (width == t.width && height == t.height)) return;
    t.width = width;
    t.height = height;
    xdg_toplevel_set_min_size(t.role, width, height);
    xdg_toplevel_set_max_size(t.role, width, height);
}

void begin_move(Toplevel& t, std::uint32_t serial) {
    // The serial has to come from the press that starts the move, as the compositor may ignore a
    // request whose serial it does not accept.
    if (t.role != nullptr && globals().seat != nullptr) xdg_toplevel_move(t.role, globals().seat, serial);
    flush();
}

}   // namespace win16::wayland
