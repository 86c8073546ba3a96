/* Measures one start of an X program from the X server's own events: the
 * time from spawning it to the MapNotify of its first top-level window, and
 * to its first settled frame (the last Damage event before the window stays
 * unchanged for the settle time); then its CPU time idle and focused, and
 * under pointer motion; optionally a typed sequence and the window that
 * answers it; and its peak memory (VmHWM) at the end. Exit is awaited
 * through a pidfd.
 *
 * Plain XCB: the two extension requests it needs (DAMAGE, XTEST) are sent
 * by hand, so that only libxcb's headers are needed.
 *
 * Usage: xstart [--settle MS] [--idle MS] [--motion MS] [--type TEXT] -- PROGRAM [ARGS...]
 * Prints one line of name=value pairs (times in microseconds, memory in KiB). */
#define _GNU_SOURCE
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <dirent.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static xcb_extension_t damage_ext = {"DAMAGE", 0};
static xcb_extension_t xtest_ext = {"XTEST", 0};

static xcb_connection_t* conn;
static xcb_window_t root;
static int damage_event;
static pid_t child;
static int pidfd = -1;

/* The state the event loop keeps. */
static xcb_window_t main_window;   /* the first top-level mapped */
static xcb_window_t answer_window; /* the first one mapped after the typed text */
static int64_t map_at, last_damage_at, typed_at;
static int typing_done;
static long damage_events;

static int64_t now_us(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

static void die(const char* what) {
    fprintf(stderr, "xstart: %s\n", what);
    if (child > 0) kill(child, SIGKILL);
    exit(2);
}

/* One extension request of 4-byte words; the header's first word is filled
 * in by XCB. */
static unsigned send_ext(xcb_extension_t* ext, uint8_t minor, void* body, size_t size, int has_reply) {
    struct iovec parts[3];
    parts[2].iov_base = body;
    parts[2].iov_len = size;
    xcb_protocol_request_t request = {1, ext, minor, has_reply ? 0 : 1};
    return xcb_send_request(conn, has_reply ? XCB_REQUEST_CHECKED : 0, parts + 2, &request);
}

static void damage_start(void) {
    const xcb_query_extension_reply_t* e = xcb_get_extension_data(conn, &damage_ext);
    if (e == NULL || !e->present) die("the X server has no DAMAGE extension");
    damage_event = e->first_event;
    uint32_t version[3] = {0, 1, 1};
    unsigned seq = send_ext(&damage_ext, 0, version, sizeof version, 1);
    void* reply = xcb_wait_for_reply(conn, seq, NULL);
    if (reply == NULL) die("DAMAGE does not answer");
    free(reply);
    const xcb_query_extension_reply_t* t = xcb_get_extension_data(conn, &xtest_ext);
    if (t == NULL || !t->present) die("the X server has no XTEST extension");
}

static void damage_watch(xcb_window_t window) {
    uint32_t body[4] = {0, xcb_generate_id(conn), window, 0 /* raw rectangles */};
    send_ext(&damage_ext, 1, body, sizeof body, 0);
}

/* XTEST FakeInput: a core event as if from the real devices. */
static void fake(uint8_t type, uint8_t detail, int16_t x, int16_t y) {
    uint8_t body[36] = {0};
    body[4] = type;
    body[5] = detail;
    memcpy(body + 12, &root, 4);
    memcpy(body + 24, &x, 2);
    memcpy(body + 26, &y, 2);
    send_ext(&xtest_ext, 2, body, sizeof body, 0);
}

static void handle(xcb_generic_event_t* ev) {
    const uint8_t type = ev->response_type & 0x7f;
    if (type == XCB_CREATE_NOTIFY) {
        xcb_create_notify_event_t* c = (xcb_create_notify_event_t*)ev;
        if (c->parent == root && !c->override_redirect) damage_watch(c->window);
    } else if (type == XCB_MAP_NOTIFY) {
        xcb_map_notify_event_t* m = (xcb_map_notify_event_t*)ev;
        if (m->event != root || m->override_redirect) return;
        if (main_window == 0) {
            main_window = m->window;
            map_at = now_us();
        } else if (typing_done && answer_window == 0 && m->window != main_window) {
            answer_window = m->window;
        }
    }
    if (type == damage_event) {
        last_damage_at = now_us();
        ++damage_events;
    }
}

/* Reads the X events that arrive within ms; stops early when done() says so. */
static void pump(int ms, int (*done)(void)) {
    const int64_t end = now_us() + (int64_t)ms * 1000;
    for (;;) {
        xcb_generic_event_t* ev;
        while ((ev = xcb_poll_for_event(conn)) != NULL) {
            handle(ev);
            free(ev);
        }
        if (xcb_connection_has_error(conn)) die("the X connection broke");
        if (done != NULL && done()) return;
        xcb_flush(conn);
        const int64_t left = end - now_us();
        if (left <= 0) return;
        struct pollfd fds[2] = {{xcb_get_file_descriptor(conn), POLLIN, 0}, {pidfd, POLLIN, 0}};
        int timeout = (int)((left + 999) / 1000);
        if (done != NULL && timeout > 5) timeout = 5;
        poll(fds, 2, timeout);
        if (fds[1].revents & POLLIN) die("the program ended before the measurement did");
    }
}

static int settle_us;
static int mapped(void) {
    return main_window != 0;
}
static int settled(void) {
    return main_window != 0 && last_damage_at != 0 && now_us() - last_damage_at >= settle_us;
}
static int answered(void) {
    return answer_window != 0 && last_damage_at != 0 && now_us() - last_damage_at >= settle_us;
}

/* CPU time of all the program's threads, in microseconds. */
static int64_t cpu_us(void) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task", (int)child);
    DIR* d = opendir(path);
    if (d == NULL) return 0;
    int64_t total = 0;
    struct dirent* e;
    while ((e = readdir(d)) != NULL) {
        if (e->d_name[0] == '.') continue;
        char file[320];
        snprintf(file, sizeof file, "/proc/%d/task/%s/schedstat", (int)child, e->d_name);
        FILE* f = fopen(file, "r");
        long long ns = 0;
        if (f != NULL && fscanf(f, "%lld", &ns) == 1) total += ns / 1000;
        if (f != NULL) fclose(f);
    }
    closedir(d);
    return total;
}

static long status_kib(const char* field) {
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", (int)child);
    FILE* f = fopen(path, "r");
    long value = -1;
    while (f != NULL && fgets(line, sizeof line, f) != NULL)
        if (strncmp(line, field, strlen(field)) == 0) value = strtol(line + strlen(field) + 1, NULL, 10);
    if (f != NULL) fclose(f);
    return value;
}

static void window_centre(xcb_window_t w, int16_t* x, int16_t* y) {
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(conn, xcb_get_geometry(conn, w), NULL);
    if (g == NULL) die("the window went away");
    *x = (int16_t)(g->x + g->width / 2);
    *y = (int16_t)(g->y + g->height / 2);
    free(g);
}

/* The keycode whose first keysym is sym. */
static uint8_t keycode_of(uint32_t sym) {
    const xcb_setup_t* setup = xcb_get_setup(conn);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* m = xcb_get_keyboard_mapping_reply(
        conn, xcb_get_keyboard_mapping(conn, setup->min_keycode, (uint8_t)count), NULL);
    if (m == NULL) die("no keyboard mapping");
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(m);
    uint8_t found = 0;
    for (int i = 0; i < count && found == 0; ++i)
        if (syms[i * m->keysyms_per_keycode] == sym) found = (uint8_t)(setup->min_keycode + i);
    free(m);
    if (found == 0) die("a character to type has no key");
    return found;
}

static void type_text(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        uint32_t sym = *p == '\t' ? 0xff09 : (*p == '\r' || *p == '\n') ? 0xff0d : (uint8_t)*p;
        uint8_t key = keycode_of(sym);
        if (p[1] == '\0') typed_at = now_us();
        fake(XCB_KEY_PRESS, key, 0, 0);
        fake(XCB_KEY_RELEASE, key, 0, 0);
        xcb_flush(conn);
        pump(3, NULL);
    }
    typing_done = 1;
}

/* CPU time used while the pointer circles the window's centre for ms. */
static int64_t motion_cpu(int ms, int16_t cx, int16_t cy) {
    const int64_t before = cpu_us(), end = now_us() + (int64_t)ms * 1000;
    for (int step = 0; now_us() < end; ++step) {
        static const int8_t ring[8][2] = {{40, 0},  {28, 28},   {0, 40},  {-28, 28},
                                          {-40, 0}, {-28, -28}, {0, -40}, {28, -28}};
        fake(XCB_MOTION_NOTIFY, 0, (int16_t)(cx + ring[step % 8][0]), (int16_t)(cy + ring[step % 8][1]));
        xcb_flush(conn);
        pump(4, NULL);
    }
    pump(50, NULL);
    return cpu_us() - before;
}

static void stop_child(void) {
    kill(child, SIGTERM);
    struct pollfd p = {pidfd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) kill(child, SIGKILL);
    waitpid(child, NULL, 0);
}

int main(int argc, char** argv) {
    int settle_ms = 300, idle_ms = 1000, motion_ms = 1000, i = 1;
    const char* text = NULL;
    for (; i < argc && strcmp(argv[i], "--") != 0; i += 2) {
        if (i + 1 >= argc) die("an option without its value");
        if (strcmp(argv[i], "--settle") == 0)
            settle_ms = atoi(argv[i + 1]);
        else if (strcmp(argv[i], "--idle") == 0)
            idle_ms = atoi(argv[i + 1]);
        else if (strcmp(argv[i], "--motion") == 0)
            motion_ms = atoi(argv[i + 1]);
        else if (strcmp(argv[i], "--type") == 0)
            text = argv[i + 1];
        else
            die("unknown option");
    }
    if (i + 1 >= argc)
        die("usage: xstart [--settle MS] [--idle MS] [--motion MS] [--type TEXT] -- PROGRAM [ARGS...]");
    settle_us = settle_ms * 1000;

    int screen_number;
    conn = xcb_connect(NULL, &screen_number);
    if (xcb_connection_has_error(conn)) die("cannot open the display");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    root = screen->root;
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(conn, root, XCB_CW_EVENT_MASK, &mask);
    damage_start();
    /* The pointer waits in a corner, away from where windows appear. */
    fake(XCB_MOTION_NOTIFY, 0, (int16_t)(screen->width_in_pixels - 1), (int16_t)(screen->height_in_pixels - 1));
    free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), NULL));

    const int64_t started = now_us();
    if (posix_spawnp(&child, argv[i + 1], NULL, NULL, argv + i + 1, environ) != 0) die("cannot start the program");
    pidfd = (int)syscall(SYS_pidfd_open, child, 0);
    if (pidfd < 0) die("no pidfd");

    pump(20000, mapped);
    if (main_window == 0) die("no window was mapped within 20 s");
    pump(20000, settled);
    const int64_t settled_at = last_damage_at > map_at ? last_damage_at : map_at;

    int16_t cx, cy;
    window_centre(main_window, &cx, &cy);
    fake(XCB_MOTION_NOTIFY, 0, cx, cy);
    xcb_set_input_focus(conn, XCB_INPUT_FOCUS_PARENT, main_window, XCB_CURRENT_TIME);
    xcb_flush(conn);
    pump(200, NULL);
    const long idle_damage = damage_events;
    const int64_t idle_before = cpu_us();
    pump(idle_ms, NULL);
    const int64_t idle = cpu_us() - idle_before;
    const long repaints_idle = damage_events - idle_damage;
    const long motion_damage_before = damage_events;
    const int64_t motion = motion_cpu(motion_ms, cx, cy);
    const long repaints_motion = damage_events - motion_damage_before;
    fake(XCB_MOTION_NOTIFY, 0, cx, cy);
    const long hwm_started = status_kib("VmHWM:");

    printf(
        "map_us=%lld settled_us=%lld idle_cpu_us=%lld idle_damage=%ld motion_cpu_us=%lld motion_damage=%ld "
        "hwm_kib=%ld",
        (long long)(map_at - started), (long long)(settled_at - started), (long long)idle, repaints_idle,
        (long long)motion, repaints_motion, hwm_started);
    if (text != NULL) {
        type_text(text);
        pump(20000, answered);
        if (answer_window == 0) die("no window answered the typed text within 20 s");
        printf(" answer_us=%lld answer_hwm_kib=%ld", (long long)(last_damage_at - typed_at), status_kib("VmHWM:"));
    }
    printf("\n");
    stop_child();
    xcb_disconnect(conn);
    return 0;
}
