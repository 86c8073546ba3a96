// The tests' definition of the library's passwd_program(): see stand_in.h.
// An object file of the executable's own, so the library's definition is
// not linked in.
#include <unistd.h>

#include <array>
#include <string>

#include "local/passwd_program.h"
#include "stand_in.h"

namespace kelvora_test {

std::string stand_in_passwd;

}   // namespace kelvora_test

namespace nwcalls::local {

const char* passwd_program() {
    if (kelvora_test::stand_in_passwd.empty()) {
        std::array<char, 4096> self{};
        const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
        const std::string path(self.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
        kelvora_test::stand_in_passwd = path.substr(0, path.rfind('/') + 1) + "stand-in-passwd";
    }
    return kelvora_test::stand_in_passwd.c_str();
}

}   // namespace nwcalls::local
