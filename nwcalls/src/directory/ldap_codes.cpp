// The mapping from directory answers to completion codes. The program has a
// line for each of a file server's answers (0x00, 0xD7, 0xD8, 0xF0, 0xF8,
// 0xFC, 0xFE, 0xFF, by the low byte) and for the library's own codes; every
// answer lands on the line that says what the server said, and a refusal
// whose reason the server did not give claims none.
#include "ldap_codes.h"

#include <string_view>

#include "password_service.h"

namespace nwcalls::ldap {

namespace {

NWCCODE policy_code(LDAPPasswordPolicyError error) {
    switch (error) {
        case PP_passwordInHistory:
            return NWE_PASSWORD_NOT_UNIQUE;
        case PP_passwordTooShort:
            return NWE_PASSWORD_TOO_SHORT;
        // The server's quality check (pwdCheckQuality, a check module).
        case PP_insufficientPasswordQuality:
            return NWE_PASSWORD_TOO_SIMPLE;
        case PP_passwordTooLong:
            return NWE_PASSWORD_NOT_ACCEPTED;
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
            return mentions_any(answer.text, {"old password"}) ? NWE_BAD_PASSWORD : NWE_NO_ACCESS;
        case LDAP_CONSTRAINT_VIOLATION:
            return refusal_by_text(answer.text);
        default:
            return NWE_SERVER_BUSY;
    }
}

NWCCODE link_code(int result) {
    return result == LDAP_TIMEOUT ? NWE_TIMEOUT : NWE_CONN_DROPPED;
}

}   // namespace nwcalls::ldap
