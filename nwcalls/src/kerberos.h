// Kerberos realms' password services (kind = "kerberos") as connections of
// the workstation.
#pragma once

#include <memory>
#include <string>

#include "kerberos_config.h"
#include "transport.h"

namespace nwcalls {

// Builds the connection to a realm. A realm none of whose KDCs accepts a
// connection at start-up is returned all the same, not in use.
std::unique_ptr<Transport> make_kerberos_transport(const std::string& name, const krb::KerberosConfig& config);

}   // namespace nwcalls
