// What a directory server's answer means as a NetWare completion code.
#pragma once

#include <ldap.h>

#include <string>

#include "answers.h"
#include "nwcalls.h"

namespace nwcalls::ldap {

// One answer of the server to a bind or a password modify request.
struct Answer {
    int result = LDAP_SUCCESS;                     // LDAP result code; negative: libldap's own (no answer)
    LDAPPasswordPolicyError policy = PP_noError;   // from the password-policy response control
    std::string text;                              // the server's diagnostic message
    bool sent = true;                              // false: the request never left (libldap could not send it)
};

// The completion code of a password change from the answer that ended it.
// A server that could not be reached or did not answer in time gives
// NWE_CONN_DROPPED, whose low byte reads "Bindery Is Locked": nothing was
// changed there and it may work later.
NWCCODE change_code(const Answer& answer);

// The completion code of a failed connect or search (libldap's code):
// NWE_TIMEOUT when the server did not answer in time, else NWE_CONN_DROPPED.
NWCCODE link_code(int result);

}   // namespace nwcalls::ldap
