// Where the tests' own programs find passwd: the stand-in
// (stand_in_passwd.c), at stand_in_passwd when a test has set it, else as
// stand-in-passwd beside the running executable. Linked only into the
// tests' programs, in the place of the library's /usr/bin/passwd.
#pragma once

#include <string>

namespace kelvora_test {

extern std::string stand_in_passwd;

}   // namespace kelvora_test
