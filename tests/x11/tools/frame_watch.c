/* Records every frame the X server shows: on each damage to the screen, and
 * as each top-level window is mapped (a window whose background is None
 * shows whatever the screen held there, which no damage reports), it
 * freezes the server, reads the whole root window and writes it out as
 * OUTDIR/frame-NNN.ppm, with the names of the windows then on the screen
 * in OUTDIR/frame-NNN.windows, for SECONDS seconds. Prints "ready" once
 * watching.
 * With --first in the place of OUTDIR it only waits for the first damage
 * and prints when it came (CLOCK_REALTIME, nanoseconds), for benchmarks.
 * Usage: frame_watch OUTDIR|--first SECONDS
 *
 * The damage extension's few calls are declared here; its library is the
 * only part of it Debian's runtime packages install. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef XID Damage;
enum { kReportRawRectangles = 0, kDamageNotify = 0, kMaxFrames = 400 };
typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Drawable drawable;
    Damage damage;
    int level;
    Bool more;
    Time timestamp;
    XRectangle area;
    XRectangle geometry;
} DamageNotifyEvent;
Bool XDamageQueryExtension(Display* display, int* event_base, int* error_base);
Damage XDamageCreate(Display* display, Drawable drawable, int level);

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* The first name in the tree below a window: a window manager's frame has
 * none of its own, the program's window inside it has. */
static int find_name(Display* d, Window w, char** name) {
    if (XFetchName(d, w, name) && *name != NULL) return 1;
    Window root_return, parent, *children = NULL;
    unsigned count = 0;
    int found = 0;
    if (XQueryTree(d, w, &root_return, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i)
            found = find_name(d, children[i], name);
        XFree(children);
    }
    return found;
}

/* The names of the top-level windows on the screen, one a line, from the
 * bottom up. */
static void write_windows(Display* d, const char* path) {
    FILE* f = fopen(path, "w");
    if (f == NULL) return;
    Window root_return, parent, *children = NULL;
    unsigned count = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            char* name = NULL;
            if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
            if (find_name(d, children[i], &name)) {
                fprintf(f, "%s\n", name);
                XFree(name);
            }
        }
        XFree(children);
    }
    fclose(f);
}

static int write_frame(Display* d, const char* dir, int number) {
    Window root = DefaultRootWindow(d);
    XWindowAttributes a;
    XGetWindowAttributes(d, root, &a);
    char path[4096];
    snprintf(path, sizeof path, "%s/frame-%03d.windows", dir, number);
    XGrabServer(d);
    XImage* image = XGetImage(d, root, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
    write_windows(d, path);
    XUngrabServer(d);
    XFlush(d);
    if (image == NULL) return 0;
    snprintf(path, sizeof path, "%s/frame-%03d.ppm", dir, number);
    FILE* f = fopen(path, "wb");
    if (f == NULL) {
        XDestroyImage(image);
        return 0;
    }
    fprintf(f, "P6\n%d %d\n255\n", a.width, a.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            unsigned char rgb[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p};
            fwrite(rgb, 1, 3, f);
        }
    fclose(f);
    XDestroyImage(image);
    return 1;
}

static int wait_for_first(Display* d, int event_base, double end) {
    struct pollfd fd = {ConnectionNumber(d), POLLIN, 0};
    while (now() < end) {
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != event_base + kDamageNotify) continue;
            struct timespec t;
            clock_gettime(CLOCK_REALTIME, &t);
            printf("%lld\n", (long long)t.tv_sec * 1000000000LL + t.tv_nsec);
            return 0;
        }
        poll(&fd, 1, 20);
    }
    printf("timeout\n");
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: frame_watch OUTDIR SECONDS\n");
        return 2;
    }
    Display* d = XOpenDisplay(NULL);
    int event_base = 0, error_base = 0;
    if (d == NULL || !XDamageQueryExtension(d, &event_base, &error_base)) {
        fprintf(stderr, "frame_watch: no display with the damage extension\n");
        return 1;
    }
    XDamageCreate(d, DefaultRootWindow(d), kReportRawRectangles);
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    /* The damage a new damage object reports at once is no frame. */
    while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
    }
    printf("ready\n");
    fflush(stdout);
    double end = now() + atof(argv[2]);
    if (strcmp(argv[1], "--first") == 0) return wait_for_first(d, event_base, end);
    int frames = 0;
    struct pollfd fd = {ConnectionNumber(d), POLLIN, 0};
    while (now() < end && frames < kMaxFrames) {
        int damaged = 0;
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == event_base + kDamageNotify || e.type == MapNotify) damaged = 1;
        }
        if (damaged && write_frame(d, argv[1], frames)) ++frames;
        if (!damaged) poll(&fd, 1, 50);
    }
    printf("%d frames\n", frames);
    return 0;
}
