// What a Kerberos realm's answer means as a NetWare completion code.
#pragma once

#include <krb5/krb5.h>

#include <string_view>

#include "nwcalls.h"

namespace nwcalls::krb {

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
