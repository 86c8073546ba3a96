// The workstation's own login account (kind = "local") as a connection of
// the workstation: the account of the user running the program, changed by
// the system's passwd, the one program meant for it (an unprivileged
// program cannot write the shadow file), on a pseudo-terminal whose three
// prompts it answers with the passwords as typed, in UTF-8.
//
// Left out: password stacks that ask with other prompts than passwd's
// three (they read as "Password Not Accepted", and nothing is changed);
// a user name of the description's: the account is always the one of the
// user running the program.
#pragma once

#include <memory>

#include "description.h"
#include "transport.h"

namespace nwcalls {

// The account's connection. In use when passwd can be run.
std::unique_ptr<Transport> make_local_transport(const LocalServer& server);

}   // namespace nwcalls
