// Starting and stopping the layer: the host backend, the layer's own control
// classes and the desktop window; an orderly stop of the host at exit.
#include <algorithm>
#include <cstdlib>

#include "internal.h"

namespace win16 {

namespace {

std::unique_ptr<Backend> g_backend;
std::string g_start_error;
bool g_started = false;

void stop_at_exit() {
    a11y_finish();
    if (g_backend) g_backend->stop();
}

bool is_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Starts one host, keeping the first reason given for a failure.
std::unique_ptr<Backend> try_host(std::unique_ptr<Backend> b, std::string& error) {
    std::string reason;
    if (b->start(reason)) return b;
    if (error.empty()) error = reason;
    return nullptr;
}

// A host for a real display, chosen as SDL 2.26 chose its video driver
// (which desktops got before the Wayland host was the layer's own): the
// drivers SDL_VIDEODRIVER names, in turn, "wayland" being the Wayland host
// and any other SDL's own; without it X11 (through SDL) when DISPLAY is
// set, and Wayland when it is not, or when the X server cannot be reached
// and WAYLAND_DISPLAY is set.
std::unique_ptr<Backend> start_display_host(std::string& error) {
    std::string asked = is_set("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "";
    for (std::size_t at = 0; at < asked.size();) {
        std::size_t end = std::min(asked.find(',', at), asked.size());
        std::string driver = asked.substr(at, end - at);
        at = end + 1;
        if (driver == "wayland") {
            if (auto b = try_host(make_wayland_backend(), error)) return b;
            continue;
        }
        setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
        if (auto b = try_host(make_sdl_backend(), error)) return b;
    }
    if (!asked.empty()) return nullptr;
    if (is_set("DISPLAY")) {
        setenv("SDL_VIDEODRIVER", "x11", 1);   // SDL's own fallbacks show nothing or are not ours
        if (auto b = try_host(make_sdl_backend(), error)) return b;
        if (!is_set("WAYLAND_DISPLAY")) return nullptr;
    }
    std::string reason;
    if (auto b = try_host(make_wayland_backend(), reason)) return b;
    if (error.empty()) error = is_set("WAYLAND_DISPLAY") ? reason : "no display (set DISPLAY or WAYLAND_DISPLAY)";
    return nullptr;
}

}   // namespace

Backend* backend() {
    return g_backend.get();
}

}   // namespace win16

using namespace win16;

BOOL Win16Start(Win16Host host) {
    if (g_started) return TRUE;
    std::string error;
    std::unique_ptr<Backend> b =
        host == Win16Host::Sdl ? start_display_host(error) : try_host(make_headless_backend(), error);
    if (!b) {
        g_start_error = error.empty() ? "the display could not be opened" : error;
        return FALSE;
    }
    g_backend = std::move(b);
    g_start_error.clear();
    register_button_class();
    register_static_class();
    register_edit_class();
    register_listbox_class();
    create_desktop_window(g_backend->screen_size());
    a11y_start(g_backend->thread_waker());
    g_started = true;
    std::atexit(stop_at_exit);
    return TRUE;
}

const char* Win16StartError() {
    return g_start_error.c_str();
}

BOOL Win16IsStarted() {
    return g_started ? TRUE : FALSE;
}
