// One exchange with a Kerberos realm through libkrb5: initial credentials
// for the password service (kadmin/changepw) with a password, and, when a
// new password is given, the change (RFC 3244) with them. libkrb5 is given
// a profile made from the description alone, never /etc/krb5.conf or
// KRB5_CONFIG, and every wait is bounded here: MIT's library has no timeout
// of its own that a caller can set.
#pragma once

#include <krb5/krb5.h>

#include <string>

#include "kerberos_config.h"

namespace nwcalls::krb {

struct Exchange {
    bool started = false;            // the library and its profile could be set up
    krb5_error_code login = 0;       // of the initial credentials; 0 when they came
    bool change_sent = false;        // the change request may have reached the server
    krb5_error_code transport = 0;   // of krb5_change_password itself
    int result_code = -1;            // the password service's result code; -1: none came
    std::string result_text;         // its result string, as krb5_chpw_message reads it
    bool timed_out = false;          // the exchange was given up; what it did later is ignored
    std::string login_text;          // the library's message for a failed login
};

// Logs principal in with password for the password service and, when
// new_password is not null, changes the password. Each request to a KDC
// must be answered within the number of KDCs times the connect timeout
// plus the answer timeout, the change within the connect plus the answer
// timeout; when a wait runs out the exchange is given up (its worker runs
// to its own end and its result is dropped) and timed_out is set.
Exchange exchange(const KerberosConfig& config, const std::string& principal, const std::string& password,
                  const std::string* new_password);

// What the realm's KDC says of a principal when asked for initial
// credentials without any password: KRB5KDC_ERR_C_PRINCIPAL_UNKNOWN when
// there is none; KRB5KDC_ERR_PREAUTH_REQUIRED when there is one (so no
// password is tried, and no failed login is counted against the account);
// the KDC's other refusals as they come; KRB5_KDC_UNREACH when it did not
// answer in time.
krb5_error_code principal_state(const KerberosConfig& config, const std::string& principal);

// The libkrb5 profile for config (exposed for tests).
std::string profile_text(const KerberosConfig& config);

}   // namespace nwcalls::krb
