// Speaking to a Kerberos realm: initial credentials for the password
// service (kadmin/changepw) with a password, and the change (the kpasswd
// protocol, RFC 3244) with them. libkrb5 builds and reads the messages and
// is given a profile made from the description alone, never /etc/krb5.conf
// or KRB5_CONFIG; the messages travel over TCP sockets of this file's own,
// on the caller's thread, so that every wait is bounded here (MIT's library
// has no timeout a caller can set) and nothing outlives the call.
//
// Left out: UDP (a KDC or password service that speaks UDP alone is not
// reached; start-up already counts such a realm as unreachable), DNS
// lookups of KDCs, and the set-password form of the protocol (0xff80),
// which only administrators use.
#pragma once

#include <krb5/krb5.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "kerberos_config.h"

namespace nwcalls::krb {

using Clock = std::chrono::steady_clock;

// What became of a change request.
struct ChangeAnswer {
    bool sent = false;             // every byte of the request went out
    Clock::time_point sent_at{};   // when it did
    bool answered = false;         // a reply came and could be read
    int result_code = -1;          // the password service's result code
    std::string result_text;       // its result string, as krb5_chpw_message reads it
    bool policy_only = false;      // that string is a domain's policy, not the reason
    krb5_error_code error = 0;     // why the request could not be made or its reply read
};

// One realm, for the length of one change. KDC requests go to the realm's
// KDCs in turn, starting with the one that answered last (kept by the
// caller in preferred_kdc): each KDC gets the connect timeout to accept and
// the answer timeout to answer, so that a silent KDC costs its timeouts
// once and the next one still answers. The password service gets the same.
class Realm {
public:
    Realm(const KerberosConfig& config, std::size_t& preferred_kdc);
    ~Realm();
    Realm(const Realm&) = delete;
    Realm& operator=(const Realm&) = delete;

    // Whether libkrb5 and its profile could be set up.
    bool ready() const { return m_context != nullptr; }
    krb5_context context() const { return m_context; }

    // Initial credentials for the password service with password (no
    // prompting: a password that has expired, or must be changed at the
    // next login, is changed with them). 0 and creds, or the error with
    // libkrb5's message for it; KRB5_KDC_UNREACH when no KDC answered.
    krb5_error_code log_in(const std::string& principal, const std::string& password, krb5_creds& creds,
                           std::string& message);

    // What the KDC says of principal when asked for initial credentials
    // without any password: KRB5KDC_ERR_C_PRINCIPAL_UNKNOWN when there is
    // none; KRB5KDC_ERR_PREAUTH_REQUIRED when there is one (so no password
    // is tried and no failed login counted); the KDC's other refusals as
    // they come; KRB5_KDC_UNREACH when no KDC answered in time.
    krb5_error_code principal_state(const std::string& principal);

    // Sends the change of the password to new_password with the password
    // service's credentials, and reads the answer.
    ChangeAnswer change(krb5_creds& creds, const std::string& new_password);

private:
    krb5_error_code ask_kdcs(const krb5_data& request, std::string& reply);

    const KerberosConfig& m_config;
    std::size_t& m_preferred;
    krb5_context m_context = nullptr;
    int m_profile_fd = -1;   // the profile, a memory file libkrb5 reads as long as the context lives
};

// Whether a TCP connection to the endpoint can be made within the timeout.
bool accepts_connections(const Endpoint& endpoint, std::chrono::milliseconds timeout);

// Realm::principal_state on a realm of its own.
krb5_error_code principal_state(const KerberosConfig& config, const std::string& principal);

// The libkrb5 profile for config (exposed for tests).
std::string profile_text(const KerberosConfig& config);

}   // namespace nwcalls::krb
