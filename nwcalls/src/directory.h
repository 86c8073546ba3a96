// Directory servers (LDAP) as connections of the workstation.
#pragma once

#include <memory>
#include <string>

#include <toml++/toml.h>

#include "transport.h"

namespace nwcalls {

// Builds the connection to a directory server from its table in the
// workstation's description (kind = "directory"). Returns null and sets
// error when the table is not a valid directory server description. A
// server that cannot be reached is returned all the same, not in use.
std::unique_ptr<Transport> make_directory_transport(const toml::table& server, const std::string& name,
                                                    std::string& error);

}   // namespace nwcalls
