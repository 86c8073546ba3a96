// Directory servers through the directory module, or refused when the
// library was built without directory support.
#include "directory_module.h"

#include "module.h"

namespace nwcalls {

bool directory_support(const std::string& name, std::string& error) {
    if (NWCALLS_DIRECTORY) return true;
    error = "server \"" + name + "\": this library was built without directory support";
    return false;
}

std::unique_ptr<Transport> open_directory_transport(const toml::table& server, const std::string& name,
                                                    std::string& error) {
    if (!directory_support(name, error)) return nullptr;
    const auto* factory = static_cast<const DirectoryFactory*>(open_module("directory", error));
    if (factory == nullptr) {
        error = "server \"" + name + "\": " + error;
        return nullptr;
    }
    return factory->make(server, name, error);
}

}   // namespace nwcalls
