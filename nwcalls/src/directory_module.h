// The boundary between the library and the transports of directory services
// (LDAP directories, Kerberos realms, Active Directory domains), which are a
// module of their own (directory.so, linked with libldap and libkrb5) when
// the library is built with directory support.
#pragma once

#include <memory>
#include <string>

#include "active_directory.h"
#include "description.h"
#include "directory.h"
#include "kerberos.h"
#include "transport.h"

namespace nwcalls {

// What the directory module's entry point returns.
struct DirectoryFactory {
    decltype(&make_directory_transport) directory;
    decltype(&make_kerberos_transport) kerberos;
    decltype(&make_active_directory_transport) active_directory;
};

// Whether the library was built with directory support; without, false
// with error set to the reason a description naming such a server (of any
// of the three kinds, attached or not) is refused.
bool directory_support(const Description& description, std::string& error);

// The transport of a server of one of the three kinds, through the module,
// opened on first use. Null with error set when the module cannot be had.
std::unique_ptr<Transport> open_directory_transport(const DirectoryServer& server, std::string& error);
std::unique_ptr<Transport> open_kerberos_transport(const KerberosServer& server, std::string& error);
std::unique_ptr<Transport> open_active_directory_transport(const ActiveDirectoryServer& server,
                                                           std::string& error);

}   // namespace nwcalls
