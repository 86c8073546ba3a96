// The mapping from a realm's answers to completion codes. MIT's kadmind and
// Samba's kpasswd both refuse a new password with the soft-error result
// code and a readable reason; the reason decides the line (used before,
// too soon, too short, too simple), and a reason the library cannot read
// gives a line that claims none.
#include "kerberos_codes.h"

#include "answers.h"
#include "password_service.h"

namespace nwcalls::krb {

bool wrong_password(krb5_error_code error) {
    return error == KRB5KDC_ERR_PREAUTH_FAILED || error == KRB5KRB_AP_ERR_BAD_INTEGRITY ||
           error == KRB5_PREAUTH_FAILED;
}

NWCCODE login_code(krb5_error_code error) {
    if (error == 0) return NWE_OK;
    if (wrong_password(error)) return NWE_BAD_PASSWORD;
    switch (error) {
        case KRB5KDC_ERR_C_PRINCIPAL_UNKNOWN:
        case KRB5_PARSE_MALFORMED:
            return NWE_NO_SUCH_OBJECT;
        // Locked out or disabled, expired account, or a policy that keeps
        // the principal from the password service.
        case KRB5KDC_ERR_CLIENT_REVOKED:
        case KRB5KDC_ERR_NAME_EXP:
        case KRB5KDC_ERR_KEY_EXP:
        case KRB5KDC_ERR_POLICY:
        case KRB5KDC_ERR_CLIENT_NOTYET:
            return NWE_NO_ACCESS;
        // Nobody could be asked, or nobody answered: nothing was changed.
        case KRB5_KDC_UNREACH:
        case KRB5_REALM_UNKNOWN:
        case KRB5_REALM_CANT_RESOLVE:
            return NWE_CONN_DROPPED;
        default:
            return NWE_SERVER_BUSY;
    }
}

NWCCODE result_code(int code, std::string_view text) {
    switch (code) {
        case KRB5_KPASSWD_SUCCESS:
            return NWE_OK;
        // The realm's policy refused the new password: its text says why.
        case KRB5_KPASSWD_SOFTERROR:
            return refusal_by_text(text);
        case KRB5_KPASSWD_AUTHERROR:
        case KRB5_KPASSWD_ACCESSDENIED:
        case KRB5_KPASSWD_INITIAL_FLAG_NEEDED:
            return NWE_NO_ACCESS;
        default:   // malformed, hard error, bad version, unknown codes
            return NWE_SERVER_BUSY;
    }
}

}   // namespace nwcalls::krb
