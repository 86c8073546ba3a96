// Looking for the network description: the environment's choice, the
// user's configuration, the system's, then the demo copy.
#include "description_search.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

#include "state_dir.h"

namespace nwcalls {
namespace {

// Turns environment variables into one path and opens it. description_candidates builds an ordered
// list of paths from the variables alone, description_place takes the first that exists, and
// find_description opens that pick, so both answer by the same order. The constant starts with a
// slash so that it can be appended straight to a folder.
constexpr std::string_view kRelativePath = "/kelvora-lite/network.toml";

// The variable's value when it is an absolute path, else empty: the base
// directory rules ignore relative ones.
std::string absolute_env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? value : "";
}

std::string user_config_dir() {
    std::string dir = absolute_env("XDG_CONFIG_HOME");
    if (!dir.empty()) return dir;
    std::string home = absolute_env("HOME");
    return home.empty() ? "" : home + "/.config";
}

std::vector<std::string> system_config_dirs() {
    const char* value = std::getenv("XDG_CONFIG_DIRS");
    std::string_view list = value != nullptr && value[0] != '\0' ? value : "/etc/xdg";
    std::vector<std::string> dirs;
    // Entries that are empty or relative are dropped: "/a::b:/c" gives /a and /c. A list holding
    // nothing else gives no folders at all, since /etc/xdg stands in only for an unset or empty
    // variable.
    while (!list.empty()) {
        std::size_t colon = list.find(':');
        std::string_view dir = list.substr(0, colon);
        if (!dir.empty() && dir[0] == '/') dirs.emplace_back(dir);
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return dirs;
}

bool exists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link whose target is gone still counts as
    // existing and ends the search.
    return ::lstat(path.c_str(), &st) == 0;
}

std::string resolved(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    // realpath fails when the file is missing; the path is then kept as given, so the caller still
    // has one to open.
    std::string out = real != nullptr ? real : path;
    std::free(real);
    return out;
}

}   // namespace

std::vector<std::string> description_candidates() {
    std::vector<std::string> candidates;
    std::string user = user_config_dir();
    if (!user.empty()) candidates.push_back(user + std::string(kRelativePath));
    for (const std::string& dir : system_config_dirs())
        candidates.push_back(dir + std::string(kRelativePath));
    return candidates;
}

DescriptionPlace description_place(std::string& error) {
    const char* config = std::getenv("NWCALLS_CONFIG");
    // Taken without an existence check: a wrong path here does not fall back to the candidates.
    if (config != nullptr && config[0] != '\0') return {resolved(config), false};
    for (const std::string& path : description_candidates()) {
        if (exists(path)) return {resolved(path), false};
    }
    return {demo_copy_path(error), true};
}

std::shared_ptr<DescriptionFile> find_description(std::string& error) {
    DescriptionPlace place = description_place(error);
    if (place.path.empty()) return nullptr;
    if (place.demo_copy) return open_demo_copy(place.path, error);
    return DescriptionFile::open(place.path, Ownership::Anyone, error);
}

}   // namespace nwcalls
