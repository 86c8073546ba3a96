// Presenting through wl_shm buffers (see wayland_present.h). Each buffer
// has a sealed memfd of its own; a buffer is written again only once the
// compositor has released it. Nothing here ever blocks on the compositor
// for longer than a bounded wait.
#include "backend/wayland_present.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <SDL2/SDL_vulkan.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "backend/pixel_scale.h"

namespace win16 {

namespace {

// Two buffers take turns; a third covers a release still on its way.
constexpr int kMaxBuffers = 3;
constexpr int kAnswerTimeoutMs = 2000;   // for the compositor to list its globals
constexpr int kMaxSide = 16384;

struct Buffer {
    wl_buffer* buffer = nullptr;
    void* data = nullptr;
    std::size_t size = 0;
    int width = 0;
    int height = 0;
    bool busy = false;            // attached and not yet released by the compositor
    unsigned long attached = 0;   // when it was last attached, to find the oldest
};

}   // namespace

struct WaylandPresenter {
    wl_display* display = nullptr;
    wl_surface* surface = nullptr;     // SDL's, on SDL's queue
    wl_event_queue* queue = nullptr;   // ours: the registry, wl_shm and the buffers
    wl_display* wrapper = nullptr;     // the display, its new objects on our queue
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    std::array<Buffer, kMaxBuffers> buffers;
    unsigned long presents = 0;
};

namespace {

// ---------------------------------------------------------------------------
// Events on our own queue

// Reads what the compositor has sent within timeout_ms (events for SDL's
// queue wait there for SDL) and dispatches ours; false when the connection
// has failed.
bool read_our_events(WaylandPresenter& p, int timeout_ms) {
    while (wl_display_prepare_read_queue(p.display, p.queue) != 0)
        if (wl_display_dispatch_queue_pending(p.display, p.queue) < 0) return false;
    wl_display_flush(p.display);
    pollfd fd{wl_display_get_fd(p.display), POLLIN, 0};
    int ready = poll(&fd, 1, timeout_ms);
    if (ready <= 0) {
        wl_display_cancel_read(p.display);
        return ready == 0 || errno == EINTR;
    }
    if (wl_display_read_events(p.display) < 0) return false;
    return wl_display_dispatch_queue_pending(p.display, p.queue) >= 0;
}

void on_sync_done(void* data, wl_callback*, uint32_t) {
    *static_cast<bool*>(data) = true;
}
const wl_callback_listener kSyncListener{on_sync_done};

// A round trip on our queue, given up after timeout_ms.
bool roundtrip(WaylandPresenter& p, int timeout_ms) {
    bool done = false;
    wl_callback* sync = wl_display_sync(p.wrapper);
    wl_callback_add_listener(sync, &kSyncListener, &done);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !read_our_events(p, static_cast<int>(left.count()))) break;
    }
    wl_callback_destroy(sync);
    return done;
}

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* p = static_cast<WaylandPresenter*>(data);
    if (p->shm != nullptr || std::strcmp(interface, wl_shm_interface.name) != 0) return;
    p->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}
void on_global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener{on_global, on_global_remove};

// ---------------------------------------------------------------------------
// Buffers

void on_release(void* data, wl_buffer*) {
    static_cast<Buffer*>(data)->busy = false;
}
const wl_buffer_listener kBufferListener{on_release};

// Destroying a buffer the compositor still holds is allowed as long as its
// memory is not written again: it is unmapped here and never reused.
void drop_buffer(Buffer& b) {
    if (b.buffer != nullptr) wl_buffer_destroy(b.buffer);
    if (b.data != nullptr) munmap(b.data, b.size);
    b = Buffer{};
}

// A memfd of exactly the buffer's size, sealed so that it cannot shrink
// under the compositor; -1 when the system refuses.
int buffer_file(std::size_t size) {
    int fd = memfd_create("kelvora-lite-buffer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    return fd;
}

bool make_buffer(WaylandPresenter& p, Buffer& b, int width, int height) {
    std::size_t size = static_cast<std::size_t>(width) * height * 4;
    int fd = buffer_file(size);
    if (fd < 0) return false;
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(p.shm, fd, static_cast<int32_t>(size));
    b.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);   // the buffer keeps the pool alive
    close(fd);
    wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
    b.data = data;
    b.size = size;
    b.width = width;
    b.height = height;
    return true;
}

// A released buffer of that size; else a new one in a free place; else
// the oldest still held makes room.
Buffer* take_buffer(WaylandPresenter& p, int width, int height) {
    Buffer* free_place = nullptr;
    Buffer* oldest = nullptr;
    for (Buffer& b : p.buffers) {
        if (b.buffer != nullptr && !b.busy && (b.width != width || b.height != height)) drop_buffer(b);
        if (b.buffer != nullptr && !b.busy) return &b;
        if (b.buffer == nullptr && free_place == nullptr) free_place = &b;
        if (b.buffer != nullptr && (oldest == nullptr || b.attached < oldest->attached)) oldest = &b;
    }
    Buffer* place = free_place;
    if (place == nullptr) {
        drop_buffer(*oldest);
        place = oldest;
    }
    return make_buffer(p, *place, width, height) ? place : nullptr;
}

void attach(WaylandPresenter& p, Buffer& b, int buffer_scale) {
    wl_surface_set_buffer_scale(p.surface, buffer_scale);
    wl_surface_attach(p.surface, b.buffer, 0, 0);
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(p.surface)) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION)
        wl_surface_damage_buffer(p.surface, 0, 0, b.width, b.height);
    else
        wl_surface_damage(p.surface, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(p.surface);
    wl_display_flush(p.display);
    b.busy = true;
    b.attached = ++p.presents;
}

// Where the empty Vulkan loader may be: beside the program as installed,
// beside it in the build tree, where it is installed.
std::vector<std::string> loader_paths() {
    const char* name = "/empty-vulkan-loader.so";
    std::vector<std::string> paths;
    char* program = realpath("/proc/self/exe", nullptr);
    std::string folder = program != nullptr ? program : "";
    std::free(program);
    if (std::size_t slash = folder.rfind('/'); slash != std::string::npos) {
        folder.resize(slash);
        paths.push_back(folder + "/" WIN16_RELATIVE_MODULE_DIR + name);
        paths.push_back(folder + "/lib/kelvora-lite" + name);
    }
    paths.push_back(std::string(WIN16_MODULE_DIR) + name);
    return paths;
}

}   // namespace

// ---------------------------------------------------------------------------

std::uint32_t wayland_window_flags() {
    for (const std::string& path : loader_paths())
        if (SDL_Vulkan_LoadLibrary(path.c_str()) == 0) return SDL_WINDOW_VULKAN;
    return 0;
}

WaylandPresenter* wayland_presenter_open(SDL_Window* window, std::string& error) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
    auto p = std::make_unique<WaylandPresenter>();
    p->display = info.info.wl.display;
    p->surface = info.info.wl.surface;
    p->queue = wl_display_create_queue(p->display);
    p->wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(p->display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(p->wrapper), p->queue);
    p->registry = wl_display_get_registry(p->wrapper);
    wl_registry_add_listener(p->registry, &kRegistryListener, p.get());
    bool answered = roundtrip(*p, kAnswerTimeoutMs);
    if (answered && p->shm != nullptr) return p.release();
    error = answered ? "the compositor offers no shared-memory buffers (wl_shm)" : "the compositor did not answer";
    wayland_presenter_close(p.release());
    return nullptr;
}

void wayland_presenter_close(WaylandPresenter* p) {
    if (p == nullptr) return;
    for (Buffer& b : p->buffers)
        drop_buffer(b);
    if (p->shm != nullptr) wl_shm_destroy(p->shm);
    if (p->registry != nullptr) wl_registry_destroy(p->registry);
    if (p->wrapper != nullptr) wl_proxy_wrapper_destroy(p->wrapper);
    if (p->queue != nullptr) wl_event_queue_destroy(p->queue);
    delete p;
}

void wayland_presenter_show(WaylandPresenter* p, const Surface& s, int scale, int width, int height,
                            int buffer_scale) {
    if (p == nullptr || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return;
    read_our_events(*p, 0);   // the releases the compositor has sent by now
    Buffer* b = take_buffer(*p, width, height);
    if (b == nullptr) return;
    scale_pixels(b->data, b->width * 4, width, height, Picture{s.pixels.data(), s.width, s.height}, scale);
    attach(*p, *b, buffer_scale);
}

}   // namespace win16
