// Finding and opening the transport modules.
#include "module.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <vector>

namespace nwcalls {
namespace {

// Resolves symbolic links and relative parts; a path that cannot be resolved gives an empty
// string.
std::string real_path(const char* path) {
    char* real = ::realpath(path, nullptr);
    std::string result = real != nullptr ? real : "";
    std::free(real);
    return result;
}

// Where the modules may be, in the order they are tried.
std::vector<std::string> module_folders() {
    const std::string program = real_path("/proc/self/exe");
    // The closing slash keeps a sibling such as /src/build2 from matching /src/build. A build tree
    // that does not resolve leaves just "/", which the size check below rules out.
    const std::string build_tree = real_path(NWCALLS_BUILD_TREE) + "/";
    // A program run from the build tree gets that tree's modules alone, with no fallback to
    // installed ones.
    if (build_tree.size() > 1 && program.compare(0, build_tree.size(), build_tree) == 0)
        return {NWCALLS_BUILD_MODULE_DIR};
    std::vector<std::string> folders;
    if (const std::size_t slash = program.rfind('/'); slash != std::string::npos)
        folders.push_back(program.substr(0, slash) + "/" NWCALLS_RELATIVE_MODULE_DIR);
    folders.push_back(NWCALLS_MODULE_DIR);
    return folders;
}

bool is_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

const void* factory_of(void* module, const std::string& path, std::string& error) {
    auto entry = reinterpret_cast<ModuleEntry>(::dlsym(module, "nwcalls_transport_module"));
    // The module is told the ABI number expected here; a missing entry point and a null answer are
    // reported alike.
    const void* factory = entry != nullptr ? entry(module_abi) : nullptr;
    if (factory == nullptr) error = path + " is not a module of this library";
    return factory;
}

const void* load(const std::string& name, std::string& error) {
    std::string looked;
    for (const std::string& folder : module_folders()) {
        const std::string path = folder + "/" + name + ".so";
        // Only a missing file moves the search on to the next folder. A file that is found but
        // fails to open or gives no factory ends it.
        if (!is_file(path)) {
            looked += (looked.empty() ? "" : ", ") + folder;
            continue;
        }
        // RTLD_NOW makes unresolved symbols fail here instead of at a later call.
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* why = ::dlerror();
            error = "cannot open " + path + ": " + (why != nullptr ? why : "unknown error");
            return nullptr;
        }
        // The handle is not closed, so the module stays loaded and the factory pointer kept by
        // open_module remains valid.
        return factory_of(module, path, error);
    }
    error = "the module " + name + ".so is not installed (looked in " + looked + ")";
    return nullptr;
}

}   // namespace

const void* open_module(const std::string& name, std::string& error) {
    // Opened once; a module that failed is not tried again in this process.
    static std::map<std::string, std::pair<const void*, std::string>> opened;
    auto it = opened.find(name);
    if (it == opened.end()) {
        std::string why;
        const void* factory = load(name, why);
        // Failures are stored with their reason, so later calls for the same name report the same
        // text.
        it = opened.emplace(name, std::make_pair(factory, why)).first;
    }
    if (it->second.first == nullptr) error = it->second.second;
    return it->second.first;
}

}   // namespace nwcalls
