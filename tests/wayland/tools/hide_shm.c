/* A weston module (--modules=/path/hide_shm.so) that hides wl_shm from
 * every client weston did not start itself: a compositor on which no
 * shared-memory buffer can be made. Weston's own shell client keeps it. */
#include <libweston/libweston.h>
#include <stdbool.h>
#include <stdio.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>
#include <wayland-server.h>

/* The parent of a process, from /proc; 0 when unknown. */
static pid_t parent_of(pid_t pid) {
    char path[64], text[512];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* f = fopen(path, "r");
    if (f == NULL) return 0;
    size_t n = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    text[n] = '\0';
    const char* end = strrchr(text, ')'); /* the name may hold spaces */
    int parent = 0;
    if (end == NULL || sscanf(end + 1, " %*c %d", &parent) != 1) return 0;
    return parent;
}

static bool filter(const struct wl_client* client, const struct wl_global* global, void* data) {
    (void)data;
    if (strcmp(wl_global_get_interface(global)->name, "wl_shm") != 0) return true;
    pid_t pid = 0;
    wl_client_get_credentials((struct wl_client*)client, &pid, NULL, NULL);
    /* A client weston started on a socket pair has weston's credentials. */
    return pid == getpid() || parent_of(pid) == getpid();
}

WL_EXPORT int wet_module_init(struct weston_compositor* compositor, int* argc, char* argv[]) {
    (void)argc;
    (void)argv;
    wl_display_set_global_filter(compositor->wl_display, filter, NULL);
    return 0;
}
