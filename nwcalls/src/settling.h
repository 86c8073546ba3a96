// What a password change did, told afterwards by which password opens the
// account on the server: once after every success (is the new password
// really the one that works?), and after a change whose answer was lost
// (was it made or not?). For every kind of server that can be asked so.
#pragma once

#include "nwcalls.h"

namespace nwcalls {

enum class Outcome {
    Changed,      // the new password works
    NotChanged,   // the new one is refused and the old one works
    Neither,      // both are refused
    Unknown,      // the server could not be asked (no connection, no answer)
};

// The completion code after the server answered success.
NWCCODE verified_code(Outcome outcome);

// The completion code after the answer was lost. still_running: the request
// may still be under way on the server (it was not answered, the link was
// not closed by the server), so an old password that works now tells
// nothing yet.
NWCCODE settled_code(Outcome outcome, bool still_running);

}   // namespace nwcalls
