// Asks the compositor for its outputs' scale on a short connection of its
// own: SDL 2.26 tells it only once a window is on an output.
#include "backend/wayland_output.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

namespace win16 {
namespace {

// Opens a short-lived connection to the compositor, binds its outputs and returns the largest
// scale they report. The listeners share one Outputs on the stack of wayland_output_scale, handed
// to them as user data: on_global fills its list during the first round trip, on_scale raises its
// maximum during the second. The connection is closed before that object goes out of scope.
constexpr int kMaxOutputs = 16;

struct Outputs {
    int scale = 0;
    wl_output* bound[kMaxOutputs] = {};
    int count = 0;
};

void on_geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                 int32_t) {}
void on_mode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void on_done(void*, wl_output*) {}
void on_scale(void* data, wl_output*, int32_t factor) {
    auto* outputs = static_cast<Outputs*>(data);
    // Keeping the maximum makes the order of events irrelevant: factors 1, 2, 1 leave 2.
    outputs->scale = std::max(outputs->scale, static_cast<int>(factor));
}
void on_text(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener{on_geometry, on_mode, on_done, on_scale, on_text, on_text};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto* outputs = static_cast<Outputs*>(data);
    // The scale event came with version 2 of wl_output; an older output could not report one.
    if (std::strcmp(interface, wl_output_interface.name) != 0 || version < 2) return;
    if (outputs->count == kMaxOutputs) return;
    auto* output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
    outputs->bound[outputs->count++] = output;
    wl_output_add_listener(output, &kOutputListener, data);
}
void on_global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener{on_global, on_global_remove};

}   // namespace

int wayland_output_scale() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return 0;
    Outputs outputs;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &outputs);
    wl_display_roundtrip(display);   // the globals
    // The bind requests go out only while the first trip's events are dispatched, so their answers
    // need a second trip.
    wl_display_roundtrip(display);   // each output's events
    for (int i = 0; i < outputs.count; ++i)
        wl_output_destroy(outputs.bound[i]);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return outputs.scale;
}

}   // namespace win16
