// Finding, creating and opening the demo copy.
#include "state_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "demo_network.h"

namespace nwcalls {
namespace {

bool is_absolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

// The folder with the links in its existing part resolved (the user may
// have linked ~/.local elsewhere), split into its components.
std::vector<std::string> resolved_components(const std::string& folder) {
    std::string existing = folder, missing;
    char* real = nullptr;
    while ((real = ::realpath(existing.c_str(), nullptr)) == nullptr && errno == ENOENT && existing.size() > 1) {
        std::size_t slash = existing.rfind('/');
        missing = existing.substr(slash) + missing;
        existing = slash == 0 ? "/" : existing.substr(0, slash);
    }
    std::string whole = real != nullptr ? std::string(real) + missing : folder;
    std::free(real);
    std::vector<std::string> parts;
    for (std::size_t start = 1; start <= whole.size();) {
        std::size_t slash = whole.find('/', start);
        if (slash == std::string::npos) slash = whole.size();
        if (slash > start) parts.push_back(whole.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// A folder above the copy: nobody but root and the user may rename what is
// in it, unless it is sticky (then each may only rename their own).
bool safe_above(const struct stat& st) {
    bool trusted_owner = st.st_uid == 0 || st.st_uid == ::geteuid();
    bool others_write = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return trusted_owner && (!others_write || (st.st_mode & S_ISVTX) != 0);
}

bool user_alone(const struct stat& st) {
    return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Opens (creating when missing) one folder below parent, never through a
// link, and checks what was opened.
int open_folder(int parent, const std::string& name, const std::string& shown, bool last, std::string& error) {
    int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parent, name.c_str(), flags);
    if (fd < 0 && errno == ENOENT && (::mkdirat(parent, name.c_str(), 0700) == 0 || errno == EEXIST))
        fd = ::openat(parent, name.c_str(), flags);
    if (fd < 0) {
        error = shown + ": cannot open as a folder (a link is not followed here): " + std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = shown + ": cannot examine: " + std::strerror(errno);
    } else if (last && !user_alone(st)) {
        error = shown +
                ": not a folder of this user's alone (it must be owned by the user and writable by nobody else)";
    } else if (!last && !safe_above(st)) {
        error = shown +
                ": others may rename what this folder holds (it must be owned by root or the user and "
                "writable by nobody else, or sticky)";
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

// Opens every folder from the root down, each from the one above.
int open_state_folder(const std::string& folder, std::string& error) {
    std::vector<std::string> parts = resolved_components(folder);
    int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string shown;
    if (fd < 0) {
        error = std::string("/: cannot open: ") + std::strerror(errno);
        return -1;
    }
    struct stat root {};
    if (::fstat(fd, &root) != 0 || !safe_above(root)) {
        ::close(fd);
        error = "/: others may rename what this folder holds";
        return -1;
    }
    for (std::size_t i = 0; i < parts.size() && fd >= 0; ++i) {
        shown += "/" + parts[i];
        int next = open_folder(fd, parts[i], shown, i + 1 == parts.size(), error);
        ::close(fd);
        fd = next;
    }
    return fd;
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

std::shared_ptr<DescriptionFile> open_demo_copy(const std::string& path, std::string& error) {
    std::size_t slash = path.rfind('/');
    int folder = open_state_folder(path.substr(0, slash), error);
    if (folder < 0) return nullptr;
    auto file = std::make_shared<DescriptionFile>(folder, path.substr(slash + 1), path, Ownership::UserAlone);
    if (::faccessat(folder, file->name().c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) return file;
    // Two programs starting at once on first use both get here: the second
    // must not overwrite a change the first has stored meanwhile.
    if (!file->create_once(demo_network_text(), error)) return nullptr;
    return file;
}

}   // namespace nwcalls
