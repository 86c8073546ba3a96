// The one definition the installed program has: see passwd_program.h.
#include "passwd_program.h"

namespace nwcalls::local {

const char* passwd_program() {
    return "/usr/bin/passwd";
}

}   // namespace nwcalls::local
