// The SDL host's one use of Xlib: what happens when the display is lost.
#include "backend/x11_display.h"

#include <X11/Xlib.h>
#include <unistd.h>

namespace win16 {
namespace {

int on_display_lost(Display*) {
    static const char message[] = "win16: the connection to the display was lost\n";
    ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
    (void)ignored;
    _exit(1);
}

}   // namespace

void end_on_lost_x11_display() { XSetIOErrorHandler(on_display_lost); }

}   // namespace win16
