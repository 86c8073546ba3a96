// What a directory server's answer means as a NetWare completion code.
#pragma once

#include <ldap.h>

#include <string>

#include "nwcalls.h"

namespace nwcalls::ldap {

// Server answers, in the form a file server gives them (0x89 and the code).
inline constexpr NWCCODE NWE_PASSWORD_NOT_UNIQUE = 0x89D7;
inline constexpr NWCCODE NWE_PASSWORD_TOO_SHORT = 0x89D8;
inline constexpr NWCCODE NWE_ILLEGAL_WILDCARD = 0x89F0;
inline constexpr NWCCODE NWE_NO_ACCESS = 0x89F8;
inline constexpr NWCCODE NWE_NO_SUCH_OBJECT = 0x89FC;
inline constexpr NWCCODE NWE_SERVER_BUSY = 0x89FE;
inline constexpr NWCCODE NWE_BAD_PASSWORD = 0x89FF;

// The client's own refusal to send a password over a link that is neither
// encrypted nor to a loopback address. Its low byte reads as "You Do Not
// Have Proper Access" in the program's report.
inline constexpr NWCCODE NWE_INSECURE_LINK = 0x88F8;

// One answer of the server to a bind or a password modify request.
struct Answer {
    int result = LDAP_SUCCESS;                     // LDAP result code; negative: libldap's own (no answer)
    LDAPPasswordPolicyError policy = PP_noError;   // from the password-policy response control
    std::string text;                              // the server's diagnostic message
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
