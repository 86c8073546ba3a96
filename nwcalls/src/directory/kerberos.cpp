// A Kerberos realm as a connection of the workstation: a password change is
// a login for the password service with the old password, then the change
// with that ticket (RFC 3244). The realm has no bindery: its scan lists
// nothing. Every change the realm says it made is checked by logging in
// with the new password; a change whose answer was lost is settled by the
// library's one rule (settling.h) before it is reported.
#include "kerberos.h"

#include "kerberos_codes.h"
#include "kerberos_exchange.h"
#include "ldap_text.h"
#include "password_service.h"
#include "settling.h"

namespace nwcalls {

namespace {

using ldap::latin1_to_utf8;
using ldap::Secret;

class KerberosTransport final : public PasswordService {
public:
    KerberosTransport(std::string name, krb::KerberosConfig config)
        : PasswordService(std::move(name)), m_config(std::move(config)) {}

    void attach() {
        std::string tried;
        for (const krb::Endpoint& kdc : m_config.kdcs) {
            if (!m_in_use) m_in_use = krb::accepts_connections(kdc, m_config.connect_timeout);
            tried += (tried.empty() ? "" : ", ") + kdc.text();
        }
        if (!m_in_use) m_why_not = "no KDC accepts a TCP connection (" + tried + ")";
    }
    std::string why_not_in_use() const override { return m_why_not; }

    // A realm says whether it has a principal only to a login; what can be
    // checked is that its password service takes connections.
    Check check(std::string_view) override {
        Check c{"realm " + m_config.realm + ", password service " + m_config.kpasswd_server.text(),
                UserPresence::Unknown,
                {},
                {}};
        if (!krb::accepts_connections(m_config.kpasswd_server, m_config.connect_timeout))
            c.refusal = "the password service " + m_config.kpasswd_server.text() + " accepts no TCP connection";
        return c;
    }

    NWCCODE change_password(std::string_view object_name, NWOBJ_TYPE type, std::string_view old_password,
                            std::string_view new_password) override;

private:
    NWCCODE change(krb::Realm& realm, const std::string& principal, const std::string& old_password,
                   const std::string& new_password);
    Opens opens(krb::Realm& realm, const std::string& principal, const std::string& password);
    Outcome verify(krb::Realm& realm, const std::string& principal, const std::string& old_password,
                   const std::string& new_password);

    krb::KerberosConfig m_config;
    std::size_t m_preferred_kdc = 0;   // the KDC that answered last, asked first
    std::string m_why_not;             // why it is not in use
};

// Whether password opens the principal's account: Yes, No, or CannotTell
// when the realm could not say (no answer, not reachable).
Opens KerberosTransport::opens(krb::Realm& realm, const std::string& principal, const std::string& password) {
    krb5_creds creds{};
    std::string message;
    const krb5_error_code login = realm.log_in(principal, password, creds, message);
    krb5_free_cred_contents(realm.context(), &creds);
    if (login == 0) return Opens::Yes;
    return krb::wrong_password(login) ? Opens::No : Opens::CannotTell;
}

// After the realm answered success: which password opens the account now,
// the new one (changed), else the old one (not changed), else neither.
Outcome KerberosTransport::verify(krb::Realm& realm, const std::string& principal, const std::string& old_password,
                                  const std::string& new_password) {
    return success_outcome([&](const std::string& p) { return opens(realm, principal, p); }, old_password,
                           new_password);
}

NWCCODE KerberosTransport::change(krb::Realm& realm, const std::string& principal, const std::string& old_password,
                                  const std::string& new_password) {
    krb5_creds creds{};
    std::string message;
    const krb5_error_code login = realm.log_in(principal, old_password, creds, message);
    if (login != 0) {
        // Failed before the change was sent: nothing was changed.
        if (login != KRB5_KDC_UNREACH) tell("login", message);
        return krb::login_code(login);
    }
    const krb::ChangeAnswer answer = realm.change(creds, new_password);
    krb5_free_cred_contents(realm.context(), &creds);
    if (!answer.sent) return NWE_CONN_DROPPED;
    if (!answer.answered) {
        // The request went and no answer says what became of it: the
        // realm may be at work on it still.
        // A refused check counts as a failed login: the old password's
        // success clears it again.
        const auto check = [&] {
            return settle_check([&](const std::string& p) { return opens(realm, principal, p); }, old_password,
                                new_password);
        };
        return settle_unanswered(check, answer.sent_at, m_config.answer_timeout);
    }
    // A domain's policy in place of the reason says which rules there are,
    // not which one the password broke.
    const bool reason_unknown = answer.policy_only && answer.result_code == KRB5_KPASSWD_SOFTERROR;
    const NWCCODE code =
        reason_unknown ? NWE_PASSWORD_NOT_ACCEPTED : krb::result_code(answer.result_code, answer.result_text);
    if (code != NWE_OK) {
        tell("kpasswd", answer.result_text);
        return code;
    }
    return verified_code(verify(realm, principal, old_password, new_password));
}

NWCCODE KerberosTransport::change_password(std::string_view object_name, NWOBJ_TYPE type,
                                           std::string_view old_password, std::string_view new_password) {
    if (const NWCCODE rc = refused_as_asked(object_name, type, old_password, new_password); rc != NWE_OK)
        return rc;
    if (!in_use()) return NWE_CONN_DROPPED;
    krb::Realm realm(m_config, m_preferred_kdc);
    if (!realm.ready()) return NWE_SERVER_BUSY;
    std::string name_utf8;
    latin1_to_utf8(object_name, name_utf8);
    Secret old_utf8(old_password.size() * 2);
    Secret new_utf8(new_password.size() * 2);
    latin1_to_utf8(old_password, old_utf8.text());
    latin1_to_utf8(new_password, new_utf8.text());
    return change(realm, krb::principal_for(m_config, name_utf8), old_utf8.text(), new_utf8.text());
}

}   // namespace

std::unique_ptr<Transport> make_kerberos_transport(const KerberosServer& server, std::string&) {
    auto transport = std::make_unique<KerberosTransport>(server.name, server.config);
    transport->attach();
    return transport;
}

}   // namespace nwcalls
