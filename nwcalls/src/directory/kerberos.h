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
// the same, not in use. (error is for the factory's sake: nothing in a
// realm's table can fail to be put in place.)
std::unique_ptr<Transport> make_kerberos_transport(const KerberosServer& server, std::string& error);
inline std::unique_ptr<Transport> make_kerberos_transport(const KerberosServer& server) {
    std::string unused;
    return make_kerberos_transport(server, unused);
}

}   // namespace nwcalls
