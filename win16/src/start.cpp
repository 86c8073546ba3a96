// Starting and stopping the layer: the host backend, the layer's own control
// classes and the desktop window; an orderly stop of the host at exit.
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

}   // namespace

Backend* backend() {
    return g_backend.get();
}

}   // namespace win16

using namespace win16;

BOOL Win16Start(Win16Host host) {
    if (g_started) return TRUE;
    std::unique_ptr<Backend> b = host == Win16Host::Sdl ? make_sdl_backend() : make_headless_backend();
    std::string error;
    if (!b || !b->start(error)) {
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
