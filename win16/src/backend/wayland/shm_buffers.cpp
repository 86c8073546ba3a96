// Shared-memory buffers (see shm_buffers.h). Each buffer has a sealed memfd
// of its own, so that the compositor never sees it shrink.
#include "backend/wayland/shm_buffers.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "backend/wayland/connection.h"

namespace win16::wayland {

namespace {

// Lends out pixel memory shared with the compositor, one buffer per frame. take_free_buffer finds
// or makes a buffer, the caller draws into its data, and attach_and_damage marks it busy until the
// release event handled here clears the mark. The released hook then lets a window that was given
// null try again. Listener and buffers keep raw pointers into the BufferSet, so a set must not
// move while its buffers live.
void on_release(void* data, wl_buffer*) {
    auto* b = static_cast<Buffer*>(data);
    b->busy = false;
    if (b->set->released != nullptr) b->set->released(b->set->owner);
}
const wl_buffer_listener kBufferListener{on_release};

// Destroying a buffer the compositor still holds is allowed as long as its
// memory is never written again: it is unmapped here.
void drop(Buffer& b) {
    BufferSet* set = b.set;
    if (b.buffer != nullptr) wl_buffer_destroy(b.buffer);
    if (b.data != nullptr) munmap(b.data, b.size);
    // The reset also clears busy, so a slot dropped while held counts as free; only the link to
    // its set survives.
    b = Buffer{};
    b.set = set;
}

int sealed_file(std::size_t size) {
    int fd = memfd_create("kelvora-lite-buffer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        close(fd);
        return -1;
    }
    // Sealing must follow ftruncate: F_SEAL_GROW would refuse the growth from zero bytes.
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    return fd;
}

bool make(Buffer& b, int width, int height) {
    // Four bytes a pixel without row padding: 640 x 480 takes 1228800 bytes, with a stride of
    // 2560.
    std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    int fd = sealed_file(size);
    if (fd < 0) return false;
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(globals().shm, fd, static_cast<std::int32_t>(size));
    b.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);   // the buffer keeps the memory
    close(fd);
    wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
    b.data = data;
    b.size = size;
    b.width = width;
    b.height = height;
    return true;
}

}   // namespace

Buffer* take_free_buffer(BufferSet& set, int width, int height) {
    for (Buffer& b : set.buffers) {
        b.set = &set;
        if (b.busy) continue;
        if (b.buffer != nullptr && b.width == width && b.height == height) return &b;
        // A free slot of another size is remade in place; if that fails, the other slot is not
        // tried.
        drop(b);
        return make(b, width, height) ? &b : nullptr;
    }
    return nullptr;
}

void attach_and_damage(wl_surface* surface, Buffer& b, int buffer_scale) {
    wl_surface_set_buffer_scale(surface, buffer_scale);
    wl_surface_attach(surface, b.buffer, 0, 0);
    // Buffer damage counts pixels, the older request surface units, hence the division rounded up:
    // 101 pixels at scale 2 become 51 units.
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface)) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION)
        wl_surface_damage_buffer(surface, 0, 0, b.width, b.height);
    else
        wl_surface_damage(surface, 0, 0, (b.width + buffer_scale - 1) / buffer_scale,
                          (b.height + buffer_scale - 1) / buffer_scale);
    b.busy = true;
}

void free_buffers(BufferSet& set) {
    for (Buffer& b : set.buffers)
        drop(b);
}

}   // namespace win16::wayland
