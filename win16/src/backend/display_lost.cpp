// The end of the program when its display goes away, whichever host lost
// it: nothing here may talk to the dead connection or run clean-up that
// would.
#include <unistd.h>

#include "backend/display_lost.h"

namespace win16 {

void display_lost() {
    static const char message[] = "win16: the connection to the display was lost\n";
    ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
    (void)ignored;
    _exit(1);
}

}   // namespace win16
