// What a Kerberos realm's answer means as a NetWare completion code.
#pragma once

#include <krb5/krb5.h>

#include <string_view>

#include "nwcalls.h"

namespace nwcalls::krb {

// A change whose outcome could not be learnt: the line claims neither.
inline constexpr NWCCODE NWE_OUTCOME_UNKNOWN = 0x88FD;

// What a change did, told afterwards by which password opens the account.
enum class Outcome {
    Changed,      // the new one
    NotChanged,   // the old one, not the new one
    Neither,      // both are refused
    Unknown,      // the realm could not be asked, or did not answer
};

// The code after the realm said it made the change.
NWCCODE verified_code(Outcome outcome);

// The code after the change's answer was lost; still_running: the request
// may still be under way, so an old password that works tells nothing yet.
NWCCODE settled_code(Outcome outcome, bool still_running);

// The code of failed initial credentials (the old password did not open
// the account, or the KDC could not be asked).
NWCCODE login_code(krb5_error_code error);

// The code of the password service's answer: its result code first, its
// result string only to tell a refusal's reason apart.
NWCCODE result_code(int code, std::string_view text);

// Whether failed initial credentials mean the password was wrong (as
// opposed to the KDC's not being reachable, the user's not existing...).
bool wrong_password(krb5_error_code error);

}   // namespace nwcalls::krb
