// The mapping from directory answers to completion codes. The program reads
// only the low byte, and has a line for 0x00, 0xD7, 0xD8, 0xF0, 0xF8, 0xFC,
// 0xFE and 0xFF; every answer lands on the nearest of those lines.
#include "ldap_codes.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace nwcalls::ldap {

namespace {

bool mentions(std::string_view text, std::string_view phrase) {
    const auto it = std::search(text.begin(), text.end(), phrase.begin(), phrase.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

NWCCODE policy_code(LDAPPasswordPolicyError error) {
    switch (error) {
        case PP_passwordInHistory:
            return NWE_PASSWORD_NOT_UNIQUE;
        // The new password does not pass the server's rules: the program's
        // only line for that is "Password Too Short".
        case PP_passwordTooShort:
        case PP_insufficientPasswordQuality:
        case PP_passwordTooLong:
            return NWE_PASSWORD_TOO_SHORT;
        // The user may not change it (now): locked, too young, not allowed.
        case PP_accountLocked:
        case PP_passwordTooYoung:
        case PP_passwordModNotAllowed:
        case PP_changeAfterReset:
            return NWE_NO_ACCESS;
        // The old password does not open the account.
        case PP_passwordExpired:
        case PP_mustSupplyOldPassword:
            return NWE_BAD_PASSWORD;
        case PP_noError:
            break;
    }
    return NWE_SERVER_BUSY;
}

}   // namespace

NWCCODE change_code(const Answer& answer) {
    if (answer.result == LDAP_SUCCESS) return NWE_OK;
    if (answer.result < 0) return NWE_CONN_DROPPED;
    if (answer.policy != PP_noError) return policy_code(answer.policy);
    switch (answer.result) {
        case LDAP_INVALID_CREDENTIALS:
            return NWE_BAD_PASSWORD;
        case LDAP_INSUFFICIENT_ACCESS:
            return NWE_NO_ACCESS;
        case LDAP_NO_SUCH_OBJECT:
        case LDAP_INVALID_DN_SYNTAX:
            return NWE_NO_SUCH_OBJECT;
        case LDAP_BUSY:
        case LDAP_UNAVAILABLE:
            return NWE_SERVER_BUSY;
        case LDAP_UNWILLING_TO_PERFORM:
            return mentions(answer.text, "old password") ? NWE_BAD_PASSWORD : NWE_NO_ACCESS;
        case LDAP_CONSTRAINT_VIOLATION:
            return mentions(answer.text, "existing value") || mentions(answer.text, "history")
                       ? NWE_PASSWORD_NOT_UNIQUE
                       : NWE_PASSWORD_TOO_SHORT;
        default:
            return NWE_SERVER_BUSY;
    }
}

NWCCODE link_code(int result) {
    return result == LDAP_TIMEOUT ? NWE_TIMEOUT : NWE_CONN_DROPPED;
}

}   // namespace nwcalls::ldap
