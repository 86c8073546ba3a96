// The boundary between the library and the directory transport, which is a
// module of its own (directory.so, linked with libldap) when the library is
// built with directory support.
#pragma once

#include <memory>
#include <string>

#include "description.h"
#include "directory.h"
#include "transport.h"

namespace nwcalls {

// What the directory module's entry point returns.
struct DirectoryFactory {
    decltype(&make_directory_transport) make;
};

// Whether the library was built with directory support; without, false
// with error set to the reason a description naming the server is refused.
bool directory_support(const DirectoryServer& server, std::string& error);

// make_directory_transport through the module, opened on first use. Null
// with error set when the module cannot be had, or when the library was
// built without directory support.
std::unique_ptr<Transport> open_directory_transport(const DirectoryServer& server, std::string& error);

}   // namespace nwcalls
