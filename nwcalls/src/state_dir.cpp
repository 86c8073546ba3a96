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

// The demo copy and its folder must be the user's own and writable by
// nobody else: a copy planted by someone else could name servers of theirs
// and receive the user's passwords.
bool is_private(const std::string& path, bool directory, std::string& error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    bool right_kind = directory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
    if (!right_kind || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        error = path + ": not a " + (directory ? "folder" : "file") +
                " of this user's alone (it must be owned by the user and writable by nobody else)";
        return false;
    }
    return true;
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
    std::string dir = path.substr(0, path.rfind('/'));
    if (!make_directories(dir, error) || !is_private(dir, true, error)) return false;
    if (::access(path.c_str(), F_OK) == 0) return is_private(path, false, error);
    // Two programs starting at once on first use both get here: the second
    // must not overwrite a change the first has stored meanwhile.
    return create_file_once(path, demo_network_text(), error) && is_private(path, false, error);
}

}   // namespace nwcalls
