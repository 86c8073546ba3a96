/* Counts the bells rung on the X display: prints "ready" once watching,
 * then one line "bell" for each XkbBellNotify, until killed.
 * Usage: bell_watch */
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <stdio.h>

int main(void) {
    int opcode = 0, event_base = 0, error_base = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    Display* d = XkbOpenDisplay(NULL, &event_base, &error_base, &major, &minor, NULL);
    if (d == NULL || !XkbQueryExtension(d, &opcode, &event_base, &error_base, &major, &minor)) {
        fprintf(stderr, "bell_watch: no display with the keyboard extension\n");
        return 1;
    }
    XkbSelectEvents(d, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(d, False);
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == event_base && ((XkbAnyEvent*)&e)->xkb_type == XkbBellNotify) {
            printf("bell\n");
            fflush(stdout);
        }
    }
}
