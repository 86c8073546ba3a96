// Active Directory domain controllers (kind = "active-directory") as
// connections of the workstation.
#pragma once

#include <memory>
#include <string>

#include "active_directory_codes.h"
#include "description.h"
#include "ldap_session.h"
#include "transport.h"

namespace nwcalls {

// Builds the connection to a domain controller of the workstation's
// description. A controller that cannot be reached is returned all the
// same, not in use; null, with error set, when the link cannot be set up.
std::unique_ptr<Transport> make_active_directory_transport(const ActiveDirectoryServer& server,
                                                           std::string& error);

}   // namespace nwcalls

namespace nwcalls::ad {

// The password policy that applies to the user at dn, read on session as
// the user bound there: a fine-grained one where one applies to her
// (msDS-ResultantPSO), else the domain's (the DC= part of user_base). Not
// known when any part of it cannot be read.
PasswordPolicy read_password_policy(ldap::Session& session, const std::string& dn, const std::string& user_base);

}   // namespace nwcalls::ad
