// The program that changes the login password: the system's passwd, at a
// fixed path (no search, no shell).
#pragma once

namespace nwcalls::local {

// "/usr/bin/passwd". Defined alone in passwd_program.cpp, so that a test
// program can be linked with a stand-in of its own (an object file of the
// test's defines it first, and the library's is then not linked in); the
// installed program has no other.
const char* passwd_program();

}   // namespace nwcalls::local
