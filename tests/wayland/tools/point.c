/* point: moves a wlroots compositor's pointer and clicks, as a mouse would,
 * through the virtual-pointer protocol (zwlr_virtual_pointer_v1), for the
 * tests on sway, which has no pointer of its own when headless.
 *
 *   point X Y [left|middle]   moves to X Y of the WIDTH x HEIGHT output
 *                              (POINT_OUTPUT, 1024x768 unless set), then
 *                              presses and releases the button, if named
 *
 * The protocol's two interfaces are declared here from its description:
 * wlroots installs no header for them. */
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

/* Declared ahead of its contents because create_types needs its address. */
static const struct wl_interface virtual_pointer_interface;

/* One place for each argument of create_virtual_pointer: the seat, then the interface of the new
   object. */
static const struct wl_interface* create_types[] = {&wl_seat_interface, &virtual_pointer_interface};
/* libwayland looks up a type for each argument, so this needs as many places as the longest
   signature that uses it, the five of "uuuuu". They are NULL as none of those arguments is an
   object. */
static const struct wl_interface* no_types[] = {NULL, NULL, NULL, NULL, NULL};

/* Requests in the protocol's order: their opcodes are their places. */
enum { MOTION, MOTION_ABSOLUTE, BUTTON, AXIS, FRAME, AXIS_SOURCE, AXIS_STOP, AXIS_DISCRETE, POINTER_DESTROY };
/* In a signature u is unsigned, i signed and f fixed-point. The order must stay that of the enum
   above, since an opcode is an index into this table. */
static const struct wl_message pointer_requests[] = {
    {"motion", "uff", no_types},   {"motion_absolute", "uuuuu", no_types},
    {"button", "uuu", no_types},   {"axis", "uuf", no_types},
    {"frame", "", no_types},       {"axis_source", "u", no_types},
    {"axis_stop", "uu", no_types}, {"axis_discrete", "uufi", no_types},
    {"destroy", "", no_types},
};
/* Version 1, nine requests and no events, so the pointer needs no listener. The count must follow
   the table. */
static const struct wl_interface virtual_pointer_interface = {"zwlr_virtual_pointer_v1", 1, 9,
                                                              pointer_requests,          0, NULL};

enum { CREATE_VIRTUAL_POINTER, MANAGER_DESTROY };
/* "?on" is an object that may be null, then a new object; the question mark lets main pass a seat
   that was not found. */
static const struct wl_message manager_requests[] = {
    {"create_virtual_pointer", "?on", create_types},
    {"destroy", "", no_types},
};
static const struct wl_interface manager_interface = {
    "zwlr_virtual_pointer_manager_v1", 1, 2, manager_requests, 0, NULL};

static struct wl_seat* seat;
static struct wl_proxy* manager;

/* Runs inside main's first roundtrip and fills seat and manager. The first seat wins, and both are
   bound at version 1, which whatever version is announced includes. */
static void on_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                      uint32_t version) {
    (void)data;
    (void)version;
    if (strcmp(interface, "wl_seat") == 0 && seat == NULL)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, manager_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &manager_interface, 1);
}
static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}
static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

/* 12 s and 345678901 ns give 12345. The cast keeps the low 32 bits, the width of the protocol's
   time argument. */
static uint32_t now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

/* Passes five values whatever the request; libwayland reads only as many as the signature names,
   so FRAME ignores them all and BUTTON the last two. */
static void send(struct wl_proxy* pointer, uint32_t opcode, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                 uint32_t e) {
    wl_proxy_marshal_flags(pointer, opcode, NULL, 1, 0, a, b, c, d, e);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: point X Y [left|middle]\n");
        return 2;
    }
    unsigned width = 1024, height = 768;
    const char* output = getenv("POINT_OUTPUT");
    /* Both numbers must be read: "800x600" passes, "800" alone ends with status 2. */
    if (output != NULL && sscanf(output, "%ux%u", &width, &height) != 2) return 2;
    struct wl_display* display = wl_display_connect(NULL);
    if (display == NULL) {
        fprintf(stderr, "point: no compositor\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    /* When this returns, the globals announced so far have gone through on_global, so manager can
       be tested. */
    wl_display_roundtrip(display);
    if (manager == NULL) {
        fprintf(stderr, "point: the compositor has no virtual pointers\n");
        return 1;
    }
    /* The NULL after seat holds the place of the new object's id, which libwayland fills in. */
    struct wl_proxy* pointer =
        wl_proxy_marshal_flags(manager, CREATE_VIRTUAL_POINTER, &virtual_pointer_interface, 1, 0, seat, NULL);
    /* The position is given relative to the extent: 512 384 in 1024x768 is the middle of the
       output. */
    send(pointer, MOTION_ABSOLUTE, now_ms(), (uint32_t)atoi(argv[1]), (uint32_t)atoi(argv[2]), width, height);
    /* A frame closes the group of events sent before it, so each move, press and release gets its
       own. */
    send(pointer, FRAME, 0, 0, 0, 0, 0);
    wl_display_roundtrip(display);
    if (argc > 3) {
        /* Any third word other than "middle" means the left button. */
        uint32_t button = strcmp(argv[3], "middle") == 0 ? BTN_MIDDLE : BTN_LEFT;
        usleep(50000);
        send(pointer, BUTTON, now_ms(), button, WL_POINTER_BUTTON_STATE_PRESSED, 0, 0);
        send(pointer, FRAME, 0, 0, 0, 0, 0);
        wl_display_roundtrip(display);
        usleep(50000);
        send(pointer, BUTTON, now_ms(), button, WL_POINTER_BUTTON_STATE_RELEASED, 0, 0);
        send(pointer, FRAME, 0, 0, 0, 0, 0);
    }
    wl_display_roundtrip(display);
    wl_proxy_marshal_flags(pointer, POINTER_DESTROY, NULL, 1, WL_MARSHAL_FLAG_DESTROY);
    /* Disconnecting does not flush what is still queued, so this roundtrip carries the destroy
       request out first. */
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
