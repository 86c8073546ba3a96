// Changing the password of a test's account through the library, as that
// user: the description and the change.
#pragma once

#include <string>

#include "local_user.h"
#include "nwcalls.h"

namespace kelvora_test {

// A description whose home is the embedded FS1 and whose other server is
// WORKSTATION, the local account, with those fields.
std::string network(const std::string& login, const std::string& local_fields, const std::string& home = "FS1",
                    const std::string& more = "");

struct Change {
    NWCCODE code = 0xFFFF;
    std::string said;   // the library's standard error
};

// The change on WORKSTATION as the user, from a fresh start of the library
// on a description in the user's home.
Change change_as(const LocalUser& user, const std::string& old_password, const std::string& new_password,
                 const std::string& local_fields);

inline constexpr char kOld[] = "Old.Pass.41";
inline constexpr char kNew[] = "Fresh.Pass.72";

}   // namespace kelvora_test
