// Active Directory domain controllers (kind = "active-directory") as
// connections of the workstation.
#pragma once

#include <memory>
#include <string>

#include "description.h"
#include "transport.h"

namespace nwcalls {

// Builds the connection to a domain controller of the workstation's
// description. A controller that cannot be reached is returned all the
// same, not in use; null, with error set, when the link cannot be set up.
std::unique_ptr<Transport> make_active_directory_transport(const ActiveDirectoryServer& server,
                                                           std::string& error);

}   // namespace nwcalls
