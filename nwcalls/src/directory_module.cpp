// The directory module's entry point (built into directory.so only).
#include "directory_module.h"

#include "module.h"

NWCALLS_TRANSPORT_MODULE {
    static const nwcalls::DirectoryFactory factory{&nwcalls::make_directory_transport,
                                                   &nwcalls::make_kerberos_transport,
                                                   &nwcalls::make_active_directory_transport};
    return abi == nwcalls::module_abi ? &factory : nullptr;
}
