// Servers of directory services through the directory module, or refused
// when the library was built without directory support.
#include "directory_module.h"

#include "module.h"

namespace nwcalls {
namespace {

// Opens LDAP, Kerberos and Active Directory transports through a factory taken from the directory
// module, and refuses descriptions naming such servers when directory support is not built in.
// Each opener gets the factory first and then calls the maker for its kind; without a factory it
// returns null, with the reason in error. The support check looks only at the build setting and
// the server lists, and does not open the module.
template <typename Server>
bool refuse_any(const std::vector<Server>& servers, const char* kind, std::string& error) {
    if (servers.empty()) return true;
    error = servers.front().where + ".kind: \"" + kind +
            "\" cannot be used: this library was built without directory support";
    return false;
}

// The module's factory; null with error naming the server's table.
const DirectoryFactory* factory_for(const std::string& where, std::string& error) {
    // The cast relies on the module's entry point returning the address of a DirectoryFactory, or
    // null when the abi differs.
    const auto* factory = static_cast<const DirectoryFactory*>(open_module("directory", error));
    if (factory == nullptr) error = where + ": " + error;
    return factory;
}

}   // namespace

bool directory_support(const Description& d, std::string& error) {
    if (NWCALLS_DIRECTORY) return true;
    // The && stops at the first refusal, so error names the first server of the first list that is
    // not empty.
    return refuse_any(d.ldap_servers, "directory", error) && refuse_any(d.kerberos_servers, "kerberos", error) &&
           refuse_any(d.active_directory_servers, "active-directory", error);
}

std::unique_ptr<Transport> open_ldap_transport(const LdapServer& server, std::string& error) {
    const DirectoryFactory* factory = factory_for(server.where, error);
    return factory == nullptr ? nullptr : factory->ldap(server, error);
}

std::unique_ptr<Transport> open_kerberos_transport(const KerberosServer& server, std::string& error) {
    const DirectoryFactory* factory = factory_for(server.where, error);
    return factory == nullptr ? nullptr : factory->kerberos(server, error);
}

std::unique_ptr<Transport> open_active_directory_transport(const ActiveDirectoryServer& server,
                                                           std::string& error) {
    const DirectoryFactory* factory = factory_for(server.where, error);
    return factory == nullptr ? nullptr : factory->active_directory(server, error);
}

}   // namespace nwcalls
