/* The floor for a Wayland program: one 500 x 275 xdg_toplevel (times the
 * output's scale, given as the first argument) filled with the dialog grey
 * in one wl_shm buffer, attached once the first configure is acknowledged,
 * then waiting for events until it is closed or signalled. No cursor, no
 * keyboard, no fonts: what any client that draws in shared memory pays. */
#define _GNU_SOURCE
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

/* Everything here hangs on callbacks that run only inside main's roundtrip and dispatch calls. The
   registry callback fills the three globals, which stay NULL if the compositor does not offer
   them, and the configure and close callbacks set the two flags that end main's loops. One thread
   does it all, so the plain ints need no locking. */
static struct wl_compositor* compositor;
static struct wl_shm* shm;
static struct xdg_wm_base* wm_base;
static int configured, closed;

static void on_ping(void* data, struct xdg_wm_base* base, uint32_t serial) {
    (void)data;
    /* The serial must go back unchanged; a client that leaves pings unanswered may be treated as
       hung. */
    xdg_wm_base_pong(base, serial);
}
static const struct xdg_wm_base_listener wm_base_listener = {on_ping};

static void on_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                      uint32_t version) {
    (void)data;
    /* Binding above the advertised version is a protocol error, hence the smaller of version and
       4: an offer of 6 binds 4, an offer of 3 binds 3. Surfaces made from the compositor inherit
       that version. */
    if (strcmp(interface, "wl_compositor") == 0)
        compositor = wl_registry_bind(registry, name, &wl_compositor_interface, version < 4 ? version : 4);
    else if (strcmp(interface, "wl_shm") == 0)
        shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (strcmp(interface, "xdg_wm_base") == 0) {
        wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
        xdg_wm_base_add_listener(wm_base, &wm_base_listener, NULL);
    }
}
static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}
static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static void on_configure(void* data, struct xdg_surface* surface, uint32_t serial) {
    (void)data;
    /* The acknowledgement has to precede the commit that carries the first buffer. Later
       configures are acknowledged too, but nothing is redrawn for them. */
    xdg_surface_ack_configure(surface, serial);
    configured = 1;
}
static const struct xdg_surface_listener surface_listener = {on_configure};

/* The suggested size is ignored because the buffer's size is fixed by main. */
static void on_toplevel_configure(void* data, struct xdg_toplevel* t, int32_t w, int32_t h, struct wl_array* s) {
    (void)data, (void)t, (void)w, (void)h, (void)s;
}
static void on_close(void* data, struct xdg_toplevel* t) {
    (void)data, (void)t;
    closed = 1;
}
/* This event and the capabilities one belong to later xdg_toplevel versions than the 1 bound here;
   the handlers fill the listener's slots. */
static void on_bounds(void* data, struct xdg_toplevel* t, int32_t w, int32_t h) {
    (void)data, (void)t, (void)w, (void)h;
}
static void on_capabilities(void* data, struct xdg_toplevel* t, struct wl_array* c) {
    (void)data, (void)t, (void)c;
}
static const struct xdg_toplevel_listener toplevel_listener = {on_toplevel_configure, on_close, on_bounds,
                                                               on_capabilities};

/* At scale 2 the buffer is 1000 x 550 with a stride of 4000 bytes, 2200000 bytes in all. Returns
   NULL if the memory cannot be made or mapped. */
static struct wl_buffer* grey_buffer(int width, int height) {
    size_t size = (size_t)width * height * 4;
    int fd = memfd_create("bare-buffer", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, (off_t)size) != 0) return NULL;
    uint32_t* pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) return NULL;
    /* XRGB8888 ignores the top byte, so it can stay zero. */
    for (size_t i = 0; i < size / 4; ++i) pixels[i] = 0xC0C0C0;
    struct wl_shm_pool* pool = wl_shm_create_pool(shm, fd, (int32_t)size);
    struct wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    /* The buffer keeps the pool's memory alive, and the compositor holds its own descriptor, so
       both can go now. */
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

int main(int argc, char** argv) {
    int scale = argc > 1 ? atoi(argv[1]) : 1;
    /* atoi gives 0 for text that is no number, which also ends up as 1. */
    if (scale < 1) scale = 1;
    struct wl_display* display = wl_display_connect(NULL);
    if (display == NULL) return 1;
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (compositor == NULL || shm == NULL || wm_base == NULL) return 1;
    struct wl_surface* surface = wl_compositor_create_surface(compositor);
    struct xdg_surface* xdg = xdg_wm_base_get_xdg_surface(wm_base, surface);
    xdg_surface_add_listener(xdg, &surface_listener, NULL);
    struct xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdg);
    xdg_toplevel_add_listener(toplevel, &toplevel_listener, NULL);
    xdg_toplevel_set_title(toplevel, "bare wl_shm window");
    /* This commit has no buffer on purpose: it asks for the first configure, and attaching one
       earlier is a protocol error. */
    wl_surface_commit(surface);
    while (!configured && wl_display_dispatch(display) >= 0) {
    }
    wl_surface_set_buffer_scale(surface, scale);
    wl_surface_attach(surface, grey_buffer(500 * scale, 275 * scale), 0, 0);
    /* Damage is in surface units, so it stays 500 x 275 at any scale. */
    wl_surface_damage(surface, 0, 0, 500, 275);
    wl_surface_commit(surface);
    /* Dispatch sends queued requests before it blocks; a negative result, such as a lost
       connection, also ends the wait. */
    while (!closed && wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
