/* The X server's screen saver, as a user's settings and a screen locker see
 * it.
 *
 *   screen_saver timeout SECONDS   the saver starts after that long without
 *                                  input (xset s SECONDS)
 *   screen_saver state             prints "on" when the saver is running,
 *                                  "off" when it waits to, "disabled" when
 *                                  a client keeps it from starting
 */
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    Display* d = XOpenDisplay(NULL);
    if (d == NULL) {
        fprintf(stderr, "screen_saver: no display\n");
        return 1;
    }
    if (argc == 3 && strcmp(argv[1], "timeout") == 0) {
        XSetScreenSaver(d, atoi(argv[2]), 0, DontPreferBlanking, AllowExposures);
        XCloseDisplay(d);
        return 0;
    }
    int event_base = 0, error_base = 0;
    if (argc != 2 || strcmp(argv[1], "state") != 0 || !XScreenSaverQueryExtension(d, &event_base, &error_base)) {
        fprintf(stderr, "usage: screen_saver timeout SECONDS | state (needs MIT-SCREEN-SAVER)\n");
        return 2;
    }
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    XScreenSaverQueryInfo(d, DefaultRootWindow(d), info);
    puts(info->state == ScreenSaverOn ? "on" : info->state == ScreenSaverDisabled ? "disabled" : "off");
    XFree(info);
    XCloseDisplay(d);
    return 0;
}
