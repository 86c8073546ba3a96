// A window's pictures in shared memory (wl_shm): two buffers that take
// turns. A buffer is drawn into only once the compositor has released it;
// when both are held, the window waits for a release and is drawn then.
#pragma once

#include <wayland-client.h>

#include <cstddef>

namespace win16::wayland {

struct BufferSet;

struct Buffer {
    BufferSet* set = nullptr;
    wl_buffer* buffer = nullptr;
    void* data = nullptr;   // width x height pixels 0x00RRGGBB, row by row
    std::size_t size = 0;
    int width = 0;
    int height = 0;
    bool busy = false;   // attached, not yet released
};

struct BufferSet {
    Buffer buffers[2];
    void (*released)(void* owner) = nullptr;   // told of every release
    void* owner = nullptr;
};

// A free buffer of that size (one of another size is made anew), or null
// when both are held or the memory cannot be had.
Buffer* take_free_buffer(BufferSet& set, int width, int height);
// Attaches the buffer to the surface at its scale and damages all of it
// (a window is always drawn whole); the caller commits.
void attach_and_damage(wl_surface* surface, Buffer& buffer, int buffer_scale);
// Lets every buffer go; one still held by the compositor is never written
// again (its memory goes with it).
void free_buffers(BufferSet& set);

}   // namespace win16::wayland
