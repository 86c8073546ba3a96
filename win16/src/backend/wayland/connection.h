// The connection to the Wayland compositor: the globals the host binds, and
// the one way it waits on the compositor. A wait for an answer is bounded;
// the wait for input is woken by the compositor, by the program's other
// thread (an eventfd) or by one more descriptor of the host's own (the key
// repeat's timer). A connection that fails ends the program, as a display
// gone does.
#pragma once

#include <poll.h>
#include <wayland-client.h>

#include <cstdint>
#include <string>

struct xdg_wm_base;
struct zxdg_decoration_manager_v1;
struct zwp_primary_selection_device_manager_v1;

namespace win16 {

namespace wayland {

struct Globals {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wm_base = nullptr;
    wl_seat* seat = nullptr;
    wl_data_device_manager* data_devices = nullptr;                       // the clipboard, where offered
    zwp_primary_selection_device_manager_v1* primary_devices = nullptr;   // middle-click paste, where offered
    zxdg_decoration_manager_v1* decorations = nullptr;                    // a choice of decorations, where offered
    int output_scale = 0;   // the largest of the outputs' scales; 0 when none said
    int output_width = 0;   // the first output's current mode, in its pixels
    int output_height = 0;
    std::uint32_t seat_capabilities = 0;   // WL_SEAT_CAPABILITY_KEYBOARD, _POINTER
    void (*seat_changed)() = nullptr;      // told when the capabilities change
    std::uint32_t input_serial = 0;        // of the latest key, button or keyboard focus
};

// Connects to the compositor WAYLAND_DISPLAY names (else wayland-0), binds
// the globals and learns the outputs, within a bounded time; false with the
// reason when there is no compositor, it does not answer or lacks what a
// window needs (wl_compositor, wl_shm, xdg_wm_base).
bool connect(std::string& error);
void disconnect();

wl_display* display();
Globals& globals();

// Sends what is queued; ends the program when the connection has failed.
void flush();
// Dispatches what has been read, then waits up to timeout_ms (-1: until
// something comes) for the compositor or one of extra, reads and
// dispatches. extra's revents tell what else woke it.
void dispatch(int timeout_ms, pollfd* extra = nullptr, int extra_count = 0);
// A round trip given up after timeout_ms; false when no answer came.
bool roundtrip(int timeout_ms);

// Dispatches events until flag is set (by a handler) or timeout_ms has
// passed; whether it was set.
bool wait_for(const bool& flag, int timeout_ms);

}   // namespace wayland
}   // namespace win16
