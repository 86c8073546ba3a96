// Whether a password opens the user's own login account now, checked the
// way pam_unix checks it for a program without privileges: through
// unix_chkpwd, the setgid helper that reads the shadow file for it. It
// changes nothing, needs no terminal and is no login attempt that a
// lockout counts.
#pragma once

#include <chrono>
#include <string_view>

#include "settling.h"

namespace nwcalls::local {

// Yes or No from the shadow file; CannotTell when the helper cannot be run,
// gives no answer within timeout (it is then killed), or the account is not
// in the shadow file (a password stack that keeps it in a directory).
Opens opens_account(std::string_view password, std::chrono::milliseconds timeout);

}   // namespace nwcalls::local
