// Checking passwords by binding on a fresh connection of its own, for
// directory servers and Active Directory domains alike: after every
// success (is the new password really the one that opens the account?),
// and while a change whose answer was lost is settled.
#pragma once

#include <string>

#include "description.h"
#include "ldap_session.h"
#include "settling.h"

namespace nwcalls::ldap {

// After the server answered success: binds as who with the new password,
// then (when it is refused) with the old one, on fresh, a connection of
// its own, opened here unless it is open and the server has not closed
// it. The passwords are UTF-8.
Outcome verify(Session& fresh, const LdapConfig& config, const std::string& who, const std::string& old_password,
               const std::string& new_password);

// One check while a change is settled: whether the new password binds on
// fresh. When it is refused the old one is bound with as well, and its
// success clears the refusal from a count of failed logins (ppolicy's
// pwdMaxFailure, AD's lockout threshold): checking a few times never locks
// the account.
Opens new_password_opens(Session& fresh, const LdapConfig& config, const std::string& who,
                         const std::string& old_password, const std::string& new_password);

}   // namespace nwcalls::ldap
