// The layer's own Wayland host, over libwayland-client, the stable
// xdg-shell, xkbcommon and libwayland-cursor; no EGL, GL or Vulkan library
// is loaded. The layer's top-level windows as xdg_toplevels, each drawn
// whole into a buffer of its own in shared memory at the host's scale, and
// the seat's input as the layer's. A window comes to the screen only with
// its first finished picture, and only once the compositor has configured
// it. Every wait on the compositor is bounded; the wait for input is woken
// by the compositor, the key repeat's timer or the program's other thread.
//
// Left out: a bell (Wayland has none to ring), the window icon (see
// toplevel.h), windows the compositor resizes.
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "backend/host_scale.h"
#include "backend/pixel_scale.h"
#include "backend/wayland/connection.h"
#include "backend/wayland/host_window.h"
#include "backend/wayland/keyboard.h"
#include "backend/wayland/pointer.h"
#include "backend/wayland/selection.h"
#include "charset.h"
#include "internal.h"

namespace win16 {

namespace wayland {

namespace {

constexpr int kConfigureTimeoutMs = 1000;   // for a new window's first configure
constexpr int kMaxSide = 16384;             // buffer pixels each way

Units g_units;
int g_wake_fd = -1;                // eventfd: the program's other thread ends a wait
bool g_pictures_waiting = false;   // some window's picture waits for a configure or a buffer

int width_of(const RECT& r) {
    return std::max(1, static_cast<int>(r.right - r.left));
}
int height_of(const RECT& r) {
    return std::max(1, static_cast<int>(r.bottom - r.top));
}

void picture_can_go(void* data) {
    if (static_cast<HostWindow*>(data)->picture_waiting) g_pictures_waiting = true;
}

void close_asked(void* data) {
    input_close(static_cast<HostWindow*>(data)->hwnd);
}

void activation_changed(void* data, bool active) {
    host_activation_changed(window_from_handle(static_cast<HostWindow*>(data)->hwnd), active);
}

// Take a free buffer, draw the picture into it, attach and damage it,
// commit; the release event frees it again. Without a free buffer, or
// before the first configure, the picture waits.
void show_picture(Window* w, HostWindow& host) {
    host.picture_waiting = true;
    if (!host.toplevel.configured) return;
    int width = width_of(w->rect) * g_units.scale, height = height_of(w->rect) * g_units.scale;
    if (width > kMaxSide || height > kMaxSide) return;
    Buffer* b = take_free_buffer(host.buffers, width, height);
    if (b == nullptr) {
        dispatch(0);   // the releases the compositor has sent by now
        b = take_free_buffer(host.buffers, width, height);
    }
    if (b == nullptr) return;
    const Surface& s = *w->surface;
    scale_pixels(b->data, b->width * 4, b->width, b->height, Picture{s.pixels.data(), s.width, s.height},
                 g_units.scale);
    set_toplevel_size(host.toplevel, g_units.to_surface(width_of(w->rect)),
                      g_units.to_surface(height_of(w->rect)));
    attach_and_damage(host.toplevel.surface, *b, g_units.buffer_scale);
    wl_surface_commit(host.toplevel.surface);
    flush();
    host.picture_waiting = false;
}

void show_waiting_pictures() {
    if (!g_pictures_waiting) return;
    g_pictures_waiting = false;
    for (Window* w : top_levels_in_z_order()) {
        HostWindow* host = host_of(w);
        if (host != nullptr && host->picture_waiting && w->surface != nullptr) show_picture(w, *host);
    }
}

// A box is the child of its owner's window, when that is on the screen.
void open_window(Window* w, HostWindow& host) {
    HostWindow* owner = host_of(window_from_handle(w->owner));
    xdg_toplevel* parent = owner != nullptr ? owner->toplevel.role : nullptr;
    host.toplevel.owner = &host;
    host.toplevel.configured_first = picture_can_go;
    host.toplevel.close_asked = close_asked;
    host.toplevel.activation_changed = activation_changed;
    host.buffers.owner = &host;
    host.buffers.released = picture_can_go;
    open_toplevel(host.toplevel, latin1_to_utf8(w->text).c_str(), parent, g_units.to_surface(width_of(w->rect)),
                  g_units.to_surface(height_of(w->rect)));
    wait_for(host.toplevel.configured, kConfigureTimeoutMs);
}

void close_window(HostWindow& host) {
    host_activation_changed(window_from_handle(host.hwnd), true);   // hidden: as the layer has it again
    close_toplevel(host.toplevel);
    free_buffers(host.buffers);
    host.picture_waiting = false;
}

void seat_changed() {
    Globals& g = globals();
    if (g.seat_capabilities & WL_SEAT_CAPABILITY_KEYBOARD)
        keyboard_start(g.seat);
    else
        keyboard_stop();
    if (g.seat_capabilities & WL_SEAT_CAPABILITY_POINTER)
        pointer_start(g.seat);
    else
        pointer_stop();
}

// The host's scale is a whole multiple of the output's, which the buffers
// carry: the compositor then shows each buffer pixel as one screen pixel.
void choose_units() {
    int output_scale = std::max(1, globals().output_scale);
    int scale = choose_host_scale(0, output_scale);   // rounded up below, so never less than the output's
    g_units.buffer_scale = output_scale;
    g_units.scale = (scale + output_scale - 1) / output_scale * output_scale;
}

class WaylandBackend final : public Backend {
public:
    bool start(std::string& error) override;
    void stop() override;
    POINT screen_size() override;
    void window_created(Window* w) override {
        auto* host = new HostWindow;
        host->hwnd = w->handle;
        w->host = host;
    }
    void show(Window* w) override;
    void present(Window* w, const RECT& damaged) override;
    void close(Window* w) override;
    void window_moved(Window*) override {}
    void window_title_changed(Window* w) override;
    void window_icon_changed(Window*, const GdiObject*) override {}
    void window_raised(Window*) override {}
    void window_destroyed(Window* w) override;
    void poll() override { wait_for_input(0); }
    void wait() override { wait_for_input(-1); }
    void set_cursor(WORD idc) override { pointer_set_shape(idc); }
    void capture_changed(bool) override {}
    Waker thread_waker() override;
    ClipboardRead read_clipboard(Selection which, char* out, std::size_t size, std::size_t& length) override {
        return wayland::read_clipboard(which, out, size, length);
    }
    void write_clipboard(const char* utf8) override { wayland::write_clipboard(utf8); }
    void beep() override {}

private:
    void wait_for_input(int timeout_ms);
};

bool WaylandBackend::start(std::string& error) {
    if (!connect(error)) return false;
    g_wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    choose_units();
    globals().seat_changed = seat_changed;
    if (globals().seat != nullptr) {
        seat_changed();
        selection_start(globals().seat);
    }
    flush();
    return true;
}

// Nothing is destroyed one by one at the end of the process: the
// compositor lets go of everything of a client that goes.
void WaylandBackend::stop() {
    selection_stop();
    pointer_finish();
    keyboard_stop();
    disconnect();
}

// The screen as the layer sees it, in its own pixels: the first output in
// surface units (no output yet: a VGA screen).
POINT WaylandBackend::screen_size() {
    Globals& g = globals();
    if (g.output_width <= 0 || g.output_height <= 0) return POINT{640, 480};
    int per_pixel = g_units.scale / g_units.buffer_scale;
    int output_scale = std::max(1, g.output_scale);
    return POINT{g.output_width / output_scale / per_pixel, g.output_height / output_scale / per_pixel};
}

// A window that leaves the screen gives up its toplevel, to be made afresh
// at its next show: the compositor hands the keyboard to its parent as for
// a window gone.
void WaylandBackend::close(Window* w) {
    if (HostWindow* host = host_of(w)) close_window(*host);
}

void WaylandBackend::window_title_changed(Window* w) {
    if (HostWindow* host = host_of(w)) set_toplevel_title(host->toplevel, latin1_to_utf8(w->text).c_str());
}

void WaylandBackend::window_destroyed(Window* w) {
    HostWindow* host = host_of(w);
    if (host == nullptr) return;
    close_window(*host);
    delete host;
    w->host = nullptr;
}

// The window's first finished picture makes the toplevel.
void WaylandBackend::show(Window* w) {
    HostWindow* host = host_of(w);
    if (host == nullptr || !w->visible || w->surface == nullptr) return;
    if (host->toplevel.surface == nullptr) open_window(w, *host);
    show_picture(w, *host);
}

// Each buffer is drawn whole (the two take turns, so the one free may hold
// an older picture), whatever part was drawn afresh.
void WaylandBackend::present(Window* w, const RECT&) {
    HostWindow* host = host_of(w);
    if (host == nullptr || !w->visible || w->surface == nullptr || host->toplevel.surface == nullptr) return;
    show_picture(w, *host);
}

void WaylandBackend::wait_for_input(int timeout_ms) {
    pollfd extra[2] = {{keyboard_repeat_fd(), POLLIN, 0}, {g_wake_fd, POLLIN, 0}};
    dispatch(timeout_ms, extra, 2);
    if (extra[0].revents & POLLIN) keyboard_repeat();
    if (extra[1].revents & POLLIN) {
        std::uint64_t count = 0;
        ssize_t ignored = read(g_wake_fd, &count, sizeof count);
        (void)ignored;
    }
    show_waiting_pictures();
}

// An eventfd may be written from any thread; the wait polls it beside the
// display.
Backend::Waker WaylandBackend::thread_waker() {
    return [] {
        std::uint64_t one = 1;
        ssize_t ignored = write(g_wake_fd, &one, sizeof one);
        (void)ignored;
    };
}

}   // namespace

const Units& units() {
    return g_units;
}

HostWindow* host_of(Window* w) {
    return w != nullptr ? static_cast<HostWindow*>(w->host) : nullptr;
}

Window* window_of_surface(wl_surface* surface) {
    if (surface == nullptr) return nullptr;
    auto* host = static_cast<HostWindow*>(wl_surface_get_user_data(surface));
    return host != nullptr ? window_from_handle(host->hwnd) : nullptr;
}

POINT on_screen(Window* w, double x, double y) {
    return POINT{w->rect.left + g_units.to_layer(x), w->rect.top + g_units.to_layer(y)};
}

}   // namespace wayland

std::unique_ptr<Backend> make_wayland_backend() {
    return std::make_unique<wayland::WaylandBackend>();
}

}   // namespace win16
