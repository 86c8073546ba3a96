// Placeholder until the directory transport is written.
#include "directory.h"

namespace nwcalls {

std::unique_ptr<Transport> make_directory_transport(const toml::table&, const std::string& name,
                                                    std::string& error) {
    error = "server \"" + name + "\": directory servers are not supported yet";
    return nullptr;
}

}   // namespace nwcalls
