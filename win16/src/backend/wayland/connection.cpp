// The connection to the compositor (see connection.h).
#include "backend/wayland/connection.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "backend/display_lost.h"
#include "backend/wayland/output.h"
#include "primary-selection-unstable-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace win16::wayland {

namespace {

// Connects to the compositor, binds the globals it offers and runs the event loop in which the
// handlers are called. The registry's events fill g_globals while connect makes its round trips;
// roundtrip rests on wait_for, and wait_for on dispatch, which reads the socket. Handlers
// therefore run inside these calls, on the caller's stack. The display and g_globals are shared
// state, filled by connect and reset by disconnect. Once connected, a socket that fails ends in
// connection_failed, which does not return.
constexpr int kAnswerTimeoutMs = 2000;   // for the compositor to list its globals and outputs
// dispatch polls at most this many of the caller's descriptors; further ones are left out of the
// wait and their revents stay untouched.
constexpr int kMaxExtra = 4;

wl_display* g_display = nullptr;
wl_registry* g_registry = nullptr;
Globals g_globals;
bool g_output_pending = false;   // a flush found the socket full: wait for room too

// A protocol error is the program's own fault: its reason goes first.
[[noreturn]] void connection_failed() {
    const wl_interface* interface = nullptr;
    std::uint32_t id = 0;
    // Only EPROTO has an object and a code to name; after other errors, such as a closed socket,
    // there is nothing to print here.
    if (g_display != nullptr && wl_display_get_error(g_display) == EPROTO) {
        std::uint32_t code = wl_display_get_protocol_error(g_display, &interface, &id);
        std::fprintf(stderr, "win16: the compositor refused a request: %s@%u, error %u\n",
                     interface != nullptr ? interface->name : "?", id, code);
    }
    display_lost();
}

void on_ping(void*, xdg_wm_base* base, std::uint32_t serial) {
    // The pong must carry the ping's own serial, or the compositor may take the program for hung.
    xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener kWmBaseListener{on_ping};

void on_capabilities(void*, wl_seat*, std::uint32_t capabilities) {
    // Stored before the callback runs, because the callback reads it from g_globals. During
    // connect no callback is set yet, so the host calls its own once afterwards.
    g_globals.seat_capabilities = capabilities;
    if (g_globals.seat_changed != nullptr) g_globals.seat_changed();
}
// Empty but needed: libwayland aborts on an event whose listener entry is null, and a seat bound
// at version 2 or later sends its name.
void on_seat_name(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener{on_capabilities, on_seat_name};

template <typename T>
T* bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface, std::uint32_t offered,
        std::uint32_t wanted) {
    // The lower of the two: offered 3 and wanted 4 binds 3, as asking for more than is offered is
    // a protocol error; offered 7 and wanted 5 binds 5, so no event arrives that the listener has
    // no entry for.
    std::uint32_t version = offered < wanted ? offered : wanted;
    return static_cast<T*>(wl_registry_bind(registry, name, interface, version));
}

void on_global(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    Globals& g = g_globals;
    auto is = [interface](const wl_interface& i) { return std::strcmp(interface, i.name) == 0; };
    // The null checks in this chain keep the first global of each kind; a second seat, for
    // example, is passed over.
    if (is(wl_compositor_interface) && g.compositor == nullptr) {
        g.compositor = bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
    } else if (is(wl_shm_interface) && g.shm == nullptr) {
        g.shm = bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (is(xdg_wm_base_interface) && g.wm_base == nullptr) {
        g.wm_base = bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 1);
        xdg_wm_base_add_listener(g.wm_base, &kWmBaseListener, nullptr);
    } else if (is(wl_seat_interface) && g.seat == nullptr) {
        g.seat = bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
        wl_seat_add_listener(g.seat, &kSeatListener, nullptr);
    } else if (is(wl_data_device_manager_interface) && g.data_devices == nullptr) {
        g.data_devices =
            bind<wl_data_device_manager>(registry, name, &wl_data_device_manager_interface, version, 3);
    } else if (is(zwp_primary_selection_device_manager_v1_interface) && g.primary_devices == nullptr) {
        g.primary_devices = bind<zwp_primary_selection_device_manager_v1>(
            registry, name, &zwp_primary_selection_device_manager_v1_interface, version, 1);
    } else if (is(zxdg_decoration_manager_v1_interface) && g.decorations == nullptr) {
        g.decorations =
            bind<zxdg_decoration_manager_v1>(registry, name, &zxdg_decoration_manager_v1_interface, version, 1);
    } else if (is(wl_output_interface)) {
        // No null check here: each output announced is bound.
        bind_output(registry, name, version);
    }
}

// Left out: globals that go while the program runs (a seat or an output
// unplugged) are not let go; their objects stay inert.
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener{on_global, on_global_remove};

void on_sync_done(void* data, wl_callback*, std::uint32_t) {
    *static_cast<bool*>(data) = true;
}
const wl_callback_listener kSyncListener{on_sync_done};

int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Never negative, since poll would take that as a wait without end. Part milliseconds are
    // dropped, so 0.6 ms left counts as 0.
    return left.count() <= 0 ? 0 : static_cast<int>(left.count());
}

}   // namespace

bool connect(std::string& error) {
    g_display = wl_display_connect(nullptr);
    if (g_display == nullptr) {
        error = "no Wayland compositor to connect to";
        return false;
    }
    g_registry = wl_display_get_registry(g_display);
    // The globals come as events, so they are bound only while the first round trip dispatches;
    // what the bound objects then send is in by the end of the second. Each has its own limit,
    // 4000 ms together.
    wl_registry_add_listener(g_registry, &kRegistryListener, nullptr);
    // The globals, then what each bound output and the seat tell of
    // themselves.
    if (!roundtrip(kAnswerTimeoutMs) || !roundtrip(kAnswerTimeoutMs)) {
        error = "the Wayland compositor did not answer";
    } else if (g_globals.compositor == nullptr || g_globals.wm_base == nullptr) {
        error = "the Wayland compositor offers no desktop windows (xdg-shell)";
    } else if (g_globals.shm == nullptr) {
        error = "the Wayland compositor offers no shared-memory buffers (wl_shm)";
    } else {
        return true;
    }
    // The display is open on each path that gets here, so it is closed again and g_globals is left
    // empty.
    disconnect();
    return false;
}

// The objects are let go here only: the compositor lets go of its side of
// them as the connection closes.
void disconnect() {
    if (g_display == nullptr) return;
    wl_display_flush(g_display);
    release_outputs();
    Globals& g = g_globals;
    // Destroys only the client's side and sends no request. It must come before the display is
    // closed, as the proxies belong to it.
    for (void* global :
         {static_cast<void*>(g.compositor), static_cast<void*>(g.shm), static_cast<void*>(g.wm_base),
          static_cast<void*>(g.seat), static_cast<void*>(g.data_devices), static_cast<void*>(g.primary_devices),
          static_cast<void*>(g.decorations), static_cast<void*>(g_registry)})
        if (global != nullptr) wl_proxy_destroy(static_cast<wl_proxy*>(global));
    wl_display_disconnect(g_display);
    g_display = nullptr;
    g_registry = nullptr;
    // This drops seat_changed as well, so it has to be set again after a new connect.
    g_globals = Globals{};
}

wl_display* display() {
    return g_display;
}

Globals& globals() {
    return g_globals;
}

void flush() {
    if (wl_display_flush(g_display) >= 0) {
        g_output_pending = false;
        return;
    }
    // EAGAIN only means the socket is full: the rest stays queued, and g_output_pending makes
    // dispatch poll for room.
    if (errno != EAGAIN) connection_failed();
    g_output_pending = true;
}

// Events already read are dispatched first and make the wait return at
// once: they may be the input the caller waits for.
void dispatch(int timeout_ms, pollfd* extra, int extra_count) {
    // Nonzero means events are still queued, and libwayland allows no read before they are
    // dispatched. This path leaves extra alone, so its revents must be 0 beforehand.
    if (wl_display_prepare_read(g_display) != 0) {
        if (wl_display_dispatch_pending(g_display) < 0) connection_failed();
        return;
    }
    // Before the poll, or the program could sleep waiting for the answer to a request it never
    // sent.
    flush();
    pollfd fds[1 + kMaxExtra];
    int count = 1 + (extra_count < kMaxExtra ? extra_count : kMaxExtra);
    fds[0] =
        pollfd{wl_display_get_fd(g_display), static_cast<short>(POLLIN | (g_output_pending ? POLLOUT : 0)), 0};
    for (int i = 1; i < count; ++i)
        fds[i] = pollfd{extra[i - 1].fd, extra[i - 1].events, 0};
    int ready = poll(fds, static_cast<nfds_t>(count), timeout_ms);
    // A signal is no failure: it goes on as a wake with nothing ready.
    if (ready < 0 && errno != EINTR) {
        wl_display_cancel_read(g_display);
        connection_failed();
    }
    // A prepared read must end in either a read or a cancel. Errors and hang-ups go to the read
    // too, which reports them; room to write alone cancels.
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
        if (wl_display_read_events(g_display) < 0) connection_failed();
    } else {
        wl_display_cancel_read(g_display);
    }
    for (int i = 1; i < count; ++i)
        extra[i - 1].revents = ready > 0 ? fds[i].revents : 0;
    if (wl_display_dispatch_pending(g_display) < 0) connection_failed();
}

bool wait_for(const bool& flag, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!flag) {
        int left = milliseconds_until(deadline);
        // One dispatch may bring only unrelated events, so the time left is worked out afresh each
        // round. A flag already set returns true even with a timeout of 0; a negative timeout
        // gives up at once.
        if (left == 0) return false;
        dispatch(left);
    }
    return true;
}

bool roundtrip(int timeout_ms) {
    bool done = false;
    wl_callback* sync = wl_display_sync(g_display);
    wl_callback_add_listener(sync, &kSyncListener, &done);
    bool answered = wait_for(done, timeout_ms);
    // Also after a timeout: a late answer then finds no callback and cannot write to done, which
    // is gone once this returns.
    wl_callback_destroy(sync);
    return answered;
}

}   // namespace win16::wayland
