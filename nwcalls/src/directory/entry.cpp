// The directory module's entry point (built into directory.so only).
#include "active_directory.h"
#include "directory_module.h"
#include "kerberos.h"
#include "ldap_transport.h"
#include "module.h"

NWCALLS_TRANSPORT_MODULE {
    static const nwcalls::DirectoryFactory factory{&nwcalls::make_ldap_transport,
                                                   &nwcalls::make_kerberos_transport,
                                                   &nwcalls::make_active_directory_transport};
    return abi == nwcalls::module_abi ? &factory : nullptr;
}
