// Settling what a password change did on a directory server, by binding on
// a fresh connection: once after every success (is the new password really
// the one that opens the account?), and after a change whose answer was
// lost (was it made or not?).
#pragma once

#include <string>

#include "description.h"
#include "ldap_session.h"
#include "nwcalls.h"
#include "settling.h"

namespace nwcalls::ldap {

using nwcalls::Outcome;
using nwcalls::settled_code;
using nwcalls::verified_code;

// Binds as dn with the new password, then (when it is refused) with the
// old one, on fresh, a connection of its own, opened here unless it is
// open and the server has not closed it. The passwords are UTF-8.
Outcome settle(Session& fresh, const LdapConfig& config, const std::string& dn, const std::string& old_password,
               const std::string& new_password);

}   // namespace nwcalls::ldap
