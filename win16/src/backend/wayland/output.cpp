// The compositor's outputs (see output.h).
#include "backend/wayland/output.h"

#include <algorithm>

#include "backend/wayland/connection.h"

namespace win16::wayland {

namespace {

// Binds the outputs the registry offers and folds their events into the shared globals. Every
// output gets the same listener, whose data pointer tells the first one apart. release_outputs
// drops the proxies and starts the count again, so the next output bound is again the first.
constexpr int kMaxOutputs = 16;
int g_outputs = 0;
wl_output* g_bound[kMaxOutputs] = {};

void on_geometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                 const char*, const char*, std::int32_t) {}

// The first output's current mode is the screen.
void on_mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0 || data != nullptr) return;
    globals().output_width = width;
    globals().output_height = height;
}

void on_done(void*, wl_output*) {}

void on_scale(void*, wl_output*, std::int32_t factor) {
    // A factor of 1 heard after a 2 leaves 2, so the order of the outputs does not matter.
    globals().output_scale = std::max(globals().output_scale, static_cast<int>(factor));
}

void on_name(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener{on_geometry, on_mode, on_done, on_scale, on_name, on_name};

}   // namespace

// Data is null for the first output only, so that its mode alone counts.
void bind_output(wl_registry* registry, std::uint32_t name, std::uint32_t version) {
    // The scale event came with version 2, so older outputs are passed over.
    if (version < 2 || g_outputs == kMaxOutputs) return;
    auto* output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
    wl_output_add_listener(output, &kOutputListener, g_outputs == 0 ? nullptr : output);
    g_bound[g_outputs++] = output;
}

// Version 2 has no release request, so the proxies are destroyed on the client's side alone.
void release_outputs() {
    for (int i = 0; i < g_outputs; ++i)
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(g_bound[i]));
    g_outputs = 0;
}

}   // namespace win16::wayland
