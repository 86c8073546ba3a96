/* A clipboard owner that never answers, and a look at who owns a selection.
 *
 *   selection_owner hold NAME    takes the selection NAME (CLIPBOARD,
 *                                PRIMARY) with a window of its own, prints
 *                                that window's id and "ready", and then
 *                                reads every request for it and answers
 *                                none, until killed: a password manager
 *                                that hangs
 *   selection_owner owner NAME   prints the id of the window that owns NAME
 *                                now (0x0: nobody)
 *
 * Window ids are printed as 0x%lx. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>

static int hold(Display* d, Atom selection) {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, selection, w, CurrentTime);
    if (XGetSelectionOwner(d, selection) != w) {
        fprintf(stderr, "selection_owner: could not take the selection\n");
        return 1;
    }
    printf("0x%lx\nready\n", w);
    fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e); /* SelectionRequest and all: none answered */
    }
}

int main(int argc, char** argv) {
    if (argc != 3 || (strcmp(argv[1], "hold") != 0 && strcmp(argv[1], "owner") != 0)) {
        fprintf(stderr, "usage: selection_owner hold|owner NAME\n");
        return 2;
    }
    Display* d = XOpenDisplay(NULL);
    if (d == NULL) {
        fprintf(stderr, "selection_owner: no display\n");
        return 1;
    }
    Atom selection = XInternAtom(d, argv[2], False);
    if (strcmp(argv[1], "hold") == 0) return hold(d, selection);
    printf("0x%lx\n", XGetSelectionOwner(d, selection));
    XCloseDisplay(d);
    return 0;
}
