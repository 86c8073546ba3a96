// Finding and creating the demo copy.
#include "state_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "demo_network.h"
#include "store.h"

namespace nwcalls {
namespace {

bool is_absolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

// Creates dir and its missing parents; the ones created get mode 0700.
bool make_directories(const std::string& dir, std::string& error) {
    for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        std::string part = dir.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = part + ": cannot create: " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) return true;
    }
}

}   // namespace

std::string demo_copy_path(std::string& error) {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (is_absolute(state)) return std::string(state) + "/kelvora-lite/network.toml";
    const char* home = std::getenv("HOME");
    if (is_absolute(home)) return std::string(home) + "/.local/state/kelvora-lite/network.toml";
    error = "neither XDG_STATE_HOME nor HOME names a folder for the demo network";
    return {};
}

bool ensure_demo_copy(const std::string& path, std::string& error) {
    if (::access(path.c_str(), F_OK) == 0) return true;
    std::string dir = path.substr(0, path.rfind('/'));
    if (!make_directories(dir, error)) return false;
    // Two programs starting at once on first use both get here: the second
    // must not overwrite a change the first has stored meanwhile.
    return create_file_once(path, demo_network_text(), error);
}

}   // namespace nwcalls
