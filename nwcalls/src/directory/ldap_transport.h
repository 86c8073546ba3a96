// Directory servers (LDAP) as connections of the workstation.
#pragma once

#include <memory>
#include <string>

#include "description.h"
#include "transport.h"

namespace nwcalls {

// Builds the connection to a directory server of the workstation's
// description. Returns null and sets error (naming the field) when its TLS
// settings cannot be put in place. A server that cannot be reached is
// returned all the same, not in use.
std::unique_ptr<Transport> make_ldap_transport(const LdapServer& server, std::string& error);

}   // namespace nwcalls
