// Settling what a password change did on a directory server, by binding on
// a fresh connection: once after every success (is the new password really
// the one that opens the account?), and after a change whose answer was
// lost (was it made or not?).
#pragma once

#include <string>

#include "description.h"
#include "ldap_session.h"
#include "nwcalls.h"

namespace nwcalls::ldap {

enum class Outcome {
    Changed,      // the new password binds
    NotChanged,   // the new one is refused and the old one binds
    Neither,      // both are refused
    Unknown,      // the server could not be asked (no connection, no answer)
};

// Binds as dn with the new password, then (when it is refused) with the
// old one, on fresh, a connection of its own, opened here unless it is
// open and the server has not closed it. The passwords are UTF-8.
Outcome settle(Session& fresh, const DirectoryConfig& config, const std::string& dn,
               const std::string& old_password, const std::string& new_password);

// The completion code after the server answered success.
NWCCODE verified_code(Outcome outcome);

// The completion code after the answer was lost. still_running: the request
// may still be under way on the server (it was not answered, the link was
// not closed by the server), so an old password that binds now tells
// nothing yet.
NWCCODE settled_code(Outcome outcome, bool still_running);

}   // namespace nwcalls::ldap
