// Transports that live in modules of their own, opened only when a
// description names a server of their kind, so that a workstation whose
// servers are all embedded never loads their libraries (libldap and its TLS
// stack, say). Each module is a shared object that exports one C function,
// nwcalls_transport_module, returning its factory: a struct of function
// pointers that the module's own header declares.
//
// Modules are looked for beside the running program only: in the build tree
// for a program built there, else in kelvora-lite/ under the library folder
// relative to the program's own folder, else in the installed library
// folder. No environment variable can point elsewhere.
#pragma once

#include <cstdint>
#include <string>

namespace nwcalls {

// Bumped with every change of Transport or of a module's factory, so that a
// module built for another library is refused rather than called.
inline constexpr std::uint32_t module_abi = 3;

// What every module exports under the name "nwcalls_transport_module": its
// factory for the library's abi, or null when it was built for another.
using ModuleEntry = const void* (*)(std::uint32_t abi);

// The factory of the module called name (the file name.so); opened on first
// use and kept for the life of the process. Null with error set when it is
// not there, cannot be opened, or was built for another library.
const void* open_module(const std::string& name, std::string& error);

}   // namespace nwcalls

// Declares a module's entry point, visible outside the module.
#define NWCALLS_TRANSPORT_MODULE \
    extern "C" __attribute__((visibility("default"))) const void* nwcalls_transport_module(std::uint32_t abi)
