// Directory servers through the directory module, or refused when the
// library was built without directory support.
#include "directory_module.h"

#include "module.h"

namespace nwcalls {

bool directory_support(const DirectoryServer& server, std::string& error) {
    if (NWCALLS_DIRECTORY) return true;
    error = server.where + ".kind: \"directory\" cannot be used: this library was built without directory support";
    return false;
}

std::unique_ptr<Transport> open_directory_transport(const DirectoryServer& server, std::string& error) {
    if (!directory_support(server, error)) return nullptr;
    const auto* factory = static_cast<const DirectoryFactory*>(open_module("directory", error));
    if (factory == nullptr) {
        error = server.where + ": " + error;
        return nullptr;
    }
    return factory->make(server, error);
}

}   // namespace nwcalls
