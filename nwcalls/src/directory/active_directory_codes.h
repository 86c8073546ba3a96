// What an Active Directory domain controller's answer means. AD says why
// it refused in a Windows error code inside the diagnostic message: after
// "data" for a refused bind ("80090308: LdapErr: DSID-0C09041C, comment:
// AcceptSecurityContext error, data 773, v4563"), as the leading eight hex
// digits for a refused change ("0000052D: Constraint violation - ...").
#pragma once

#include <string>
#include <string_view>

#include "ldap_codes.h"
#include "nwcalls.h"

namespace nwcalls::ad {

// The Windows error codes of the answers the transport tells apart.
inline constexpr long kInvalidPassword = 0x56;        // the old password in the change is wrong
inline constexpr long kPasswordRestriction = 0x52D;   // too short, not complex, in history, too young
inline constexpr long kNoSuchUser = 0x525;
inline constexpr long kLogonFailure = 0x52E;   // wrong password, or no such user
inline constexpr long kLogonHours = 0x530;
inline constexpr long kWorkstation = 0x531;
inline constexpr long kPasswordExpired = 0x532;
inline constexpr long kAccountDisabled = 0x533;
inline constexpr long kAccountExpired = 0x701;
inline constexpr long kMustChangePassword = 0x773;
inline constexpr long kAccountLocked = 0x775;

// The "data" value of a refused bind's message; -1 when it has none.
long bind_data(std::string_view text);

// The leading Windows error code of a message; -1 when it has none.
long leading_error(std::string_view text);

// Whether a refused bind only means that the user must change the password
// first (must change at next logon, or expired): the domain's kpasswd
// service still takes the change.
bool must_change_first(const ldap::Answer& bind);

// The completion code of a refused bind (other than must_change_first).
NWCCODE bind_code(const ldap::Answer& bind);

// The completion code of the change's answer (a 0000052D refusal reads by
// its text alone here; see restriction_code).
NWCCODE change_code(const ldap::Answer& change);

// A domain's password policy, as far as it decides a 0000052D refusal:
// the domain's own settings, or those of the fine-grained policy that
// applies to the user.
struct PasswordPolicy {
    bool known = false;        // false: it could not be read
    long min_length = 0;       // minPwdLength
    bool complexity = false;   // pwdProperties' DOMAIN_PASSWORD_COMPLEX
    long history = 0;          // pwdHistoryLength
    long long min_age = 0;     // minPwdAge, in 100 ns units (AD stores it negative)
    long long last_set = 0;    // the user's pwdLastSet (100 ns units since 1601); 0: must change
};

// Why the domain refused a new password with 0000052D: by its text where
// the server names the reason (Samba does); else by what its policy shows
// of this password now (Windows says no more): changed too soon ("You Do
// Not Have Proper Access"), too short, too simple, or, when only the
// history is left, used before. A policy that could not be read, or that
// shows no rule the password breaks, gives NWE_PASSWORD_NOT_ACCEPTED.
// now: the time in pwdLastSet's units.
NWCCODE restriction_code(std::string_view text, const PasswordPolicy& policy, std::string_view new_password,
                         std::string_view account, long long now);

// AD's complexity rule, for a Latin-1 password: characters of three of
// upper case, lower case, digits and others, and not the account name
// (ignoring case) when that is longer than two characters. (AD also
// refuses parts of the display name: left out, the user's entry is not
// read for it.)
bool meets_complexity(std::string_view password, std::string_view account);

// The time now in pwdLastSet's units.
long long windows_time_now();

// The value AD wants for unicodePwd: the password in double quotes, in
// UTF-16LE. The password is Latin-1, so each byte is one code unit.
void quoted_utf16le(std::string_view latin1, std::string& out);

}   // namespace nwcalls::ad
