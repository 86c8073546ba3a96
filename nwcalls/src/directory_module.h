// The boundary between the library and the transports of directory services
// (LDAP directories, Kerberos realms, Active Directory domains), which are a
// module of their own (directory.so, built from directory/, linked with
// libldap and libkrb5) when the library is built with directory support.
#pragma once

#include <memory>
#include <string>

#include "description.h"
#include "transport.h"

namespace nwcalls {

// What the directory module's entry point returns: one maker per kind. Each
// returns the server's connection (not in use, saying why, when the server
// cannot be reached), or null with error set (naming the field) when the
// description asks for what cannot be put in place.
struct DirectoryFactory {
    std::unique_ptr<Transport> (*ldap)(const LdapServer& server, std::string& error);
    std::unique_ptr<Transport> (*kerberos)(const KerberosServer& server, std::string& error);
    std::unique_ptr<Transport> (*active_directory)(const ActiveDirectoryServer& server, std::string& error);
};

// Whether the library was built with directory support; without, false
// with error set to the reason a description naming such a server (of any
// of the three kinds, attached or not) is refused.
bool directory_support(const Description& description, std::string& error);

// The transport of a server of one of the three kinds, through the module,
// opened on first use. Null with error set when the module cannot be had.
std::unique_ptr<Transport> open_ldap_transport(const LdapServer& server, std::string& error);
std::unique_ptr<Transport> open_kerberos_transport(const KerberosServer& server, std::string& error);
std::unique_ptr<Transport> open_active_directory_transport(const ActiveDirectoryServer& server,
                                                           std::string& error);

}   // namespace nwcalls
