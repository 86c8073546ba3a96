// Kerberos realms' password services (kind = "kerberos") as connections of
// the workstation.
#pragma once

#include <memory>
#include <string>

#include "description.h"
#include "transport.h"

namespace nwcalls {

// Builds the connection to a realm of the workstation's description. A
// realm none of whose KDCs accepts a connection at start-up is returned all
// the same, not in use.
std::unique_ptr<Transport> make_kerberos_transport(const KerberosServer& server);

}   // namespace nwcalls
