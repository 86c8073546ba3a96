// An Active Directory domain controller as a connection of the workstation.
// A password change binds as the user (NAME@domain, AD's own form of the
// account name) with the old password over TLS, finds the user's entry by
// sAMAccountName under the user base, and sends the one modify AD takes
// from a user: delete unicodePwd with the old password, add it with the
// new one, each quoted and in UTF-16LE. A user the domain does not let bind
// until the password is changed (must change at next logon, expired)
// changes it through the domain's kpasswd service instead. The domain has
// no bindery: its scan lists nothing.
#include "active_directory.h"

#include <array>
#include <cerrno>
#include <cstdlib>

#include "active_directory_codes.h"
#include "kerberos.h"
#include "kerberos_exchange.h"
#include "ldap_probe.h"
#include "ldap_session.h"
#include "ldap_text.h"
#include "password_service.h"

namespace nwcalls {

namespace {

using ldap::Answer;
using ldap::Secret;

// Characters a sAMAccountName cannot hold: a name with one is no user's.
bool valid_account_name(std::string_view name) {
    return name.find_first_of("\"/\\[]:;|=,+<>@") == std::string_view::npos;
}

// The one modify AD takes from a user: delete unicodePwd with the old
// password and add it with the new one, each value quoted and in UTF-16LE.
// The values are wiped when it goes.
class UnicodePwdChange {
public:
    UnicodePwdChange(std::string_view old_password, std::string_view new_password)
        : m_old(old_password.size() * 2 + 4), m_new(new_password.size() * 2 + 4) {
        ad::quoted_utf16le(old_password, m_old.text());
        ad::quoted_utf16le(new_password, m_new.text());
        m_values = {berval{m_old.text().size(), m_old.text().data()},
                    berval{m_new.text().size(), m_new.text().data()}};
        m_old_values = {&m_values[0], nullptr};
        m_new_values = {&m_values[1], nullptr};
        m_remove.mod_op = LDAP_MOD_DELETE | LDAP_MOD_BVALUES;
        m_remove.mod_type = m_attribute;
        m_remove.mod_bvalues = m_old_values.data();
        m_add.mod_op = LDAP_MOD_ADD | LDAP_MOD_BVALUES;
        m_add.mod_type = m_attribute;
        m_add.mod_bvalues = m_new_values.data();
        m_changes = {&m_remove, &m_add, nullptr};
    }
    UnicodePwdChange(const UnicodePwdChange&) = delete;
    UnicodePwdChange& operator=(const UnicodePwdChange&) = delete;

    LDAPMod** changes() { return m_changes.data(); }

private:
    Secret m_old, m_new;
    std::array<berval, 2> m_values{};
    std::array<berval*, 2> m_old_values{}, m_new_values{};
    char m_attribute[11] = "unicodePwd";
    LDAPMod m_remove{}, m_add{};
    std::array<LDAPMod*, 3> m_changes{};
};

// The passwords of one change: as typed (Latin-1) and as UTF-8.
struct Passwords {
    std::string_view old_typed, new_typed;
    const std::string& old_utf8;
    const std::string& new_utf8;
};

class ActiveDirectoryTransport final : public PasswordService {
public:
    ActiveDirectoryTransport(std::string name, ActiveDirectoryConfig config)
        : PasswordService(std::move(name)), m_config(std::move(config)) {}

    // Opens the connection at start-up; false, with the reason, when the
    // TLS settings cannot be put in place.
    bool attach(std::string& why) {
        const NWCCODE rc = m_session.open(m_config.link, why);
        m_in_use = rc == NWE_OK;
        if (!m_in_use) m_why_not = why;
        return rc != ldap::kTlsSetupFailed;
    }
    std::string why_not_in_use() const override { return m_why_not; }

    // A domain shows its users only to those who have bound.
    Check check(std::string_view) override {
        return {m_config.link.uri + ", TLS verified, domain " + m_config.domain, UserPresence::Unknown, {}, {}};
    }

    NWCCODE change_password(std::string_view object_name, NWOBJ_TYPE type, std::string_view old_password,
                            std::string_view new_password) override;

private:
    NWCCODE ready();
    NWCCODE refused_bind(const Answer& bind, std::string_view name, const Passwords& p,
                         const std::string& name_utf8);
    NWCCODE user_entry(const std::string& name_utf8, std::string& dn);
    NWCCODE modify(const std::string& dn, const std::string& who, const Passwords& p, std::string_view account);

    ActiveDirectoryConfig m_config;
    ldap::Session m_session;
    std::string m_why_not;   // why it is not in use
};

// A link to send a change over: open (opened afresh once when the
// controller closed it since: nothing has been sent) and encrypted.
NWCCODE ActiveDirectoryTransport::ready() {
    if (!m_in_use) return NWE_CONN_DROPPED;
    if (!m_session.is_open() || m_session.link_was_closed()) {
        if (m_session.open(m_config.link) != NWE_OK) return NWE_CONN_DROPPED;
    }
    // The reader lets only ldaps:// or StartTLS through, and a failed
    // StartTLS never leaves a clear link; this holds whatever the peer.
    return m_session.link_is_encrypted() ? NWE_OK : NWE_INSECURE_LINK;
}

NWCCODE ActiveDirectoryTransport::refused_bind(const Answer& bind, std::string_view name, const Passwords& p,
                                               const std::string& name_utf8) {
    if (bind.result < 0) {
        m_session.close();
        return NWE_CONN_DROPPED;
    }
    if (ad::must_change_first(bind))
        return make_kerberos_transport(KerberosServer{server_name(), "", m_config.kerberos})
            ->change_password(name, OT_USER, p.old_typed, p.new_typed);
    tell("bind", bind.text);
    const NWCCODE code = ad::bind_code(bind);
    if (code != NWE_BAD_PASSWORD) return code;
    // AD answers a wrong password and an unknown user alike; its KDC tells
    // them apart, asked without a password.
    const std::string principal = krb::principal_for(m_config.kerberos, name_utf8);
    return krb::principal_state(m_config.kerberos, principal) == KRB5KDC_ERR_C_PRINCIPAL_UNKNOWN
               ? NWE_NO_SUCH_OBJECT
               : code;
}

NWCCODE ActiveDirectoryTransport::user_entry(const std::string& name_utf8, std::string& dn) {
    std::vector<std::string> found;
    const std::string filter = "(sAMAccountName=" + ldap::escape_filter_value(name_utf8) + ")";
    const int rc =
        m_session.search(m_config.link.user_base, LDAP_SCOPE_SUBTREE, filter, "distinguishedName", found);
    if (rc < 0) {
        m_session.close();
        return NWE_CONN_DROPPED;
    }
    // Only a search that ran to its end says there is no such user; one
    // that failed (out of time, busy) says nothing was changed.
    if (rc != LDAP_SUCCESS) return ldap::change_code(Answer{rc, PP_noError, {}});
    if (found.size() != 1 || found.front().empty()) return NWE_NO_SUCH_OBJECT;
    dn = found.front();
    return NWE_OK;
}

// The DN of the domain's own entry: the DC= part of the user base.
std::string domain_dn(const std::string& user_base) {
    std::string lower = user_base;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t at = lower.rfind("dc=", 0) == 0 ? 0 : lower.find(",dc=");
    if (at == std::string::npos) return {};
    return user_base.substr(at == 0 ? 0 : at + 1);
}

bool to_number(const std::string& text, long long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end != nullptr && *end == '\0';
}

// One attribute's value of an entry, read as the bound user; empty when
// the entry has none. False when the entry cannot be read.
bool read_value(ldap::Session& session, const std::string& entry, const char* attribute, std::string& value) {
    std::vector<std::string> found;
    const int rc = session.search(entry, LDAP_SCOPE_BASE, "(objectClass=*)", attribute, found, 1);
    if (rc != LDAP_SUCCESS || found.size() != 1) return false;
    value = found.front();
    return true;
}

}   // namespace

namespace ad {

PasswordPolicy read_password_policy(ldap::Session& session, const std::string& dn, const std::string& user_base) {
    const auto read_value = [&](const std::string& entry, const char* attribute, std::string& value) {
        return nwcalls::read_value(session, entry, attribute, value);
    };
    PasswordPolicy policy;
    std::string pso, last_set;
    if (!read_value(dn, "pwdLastSet", last_set) || !read_value(dn, "msDS-ResultantPSO", pso)) return policy;
    const bool fine_grained = !pso.empty();
    const std::string entry = fine_grained ? pso : domain_dn(user_base);
    const char* const names[4] = {
        fine_grained ? "msDS-MinimumPasswordLength" : "minPwdLength",
        fine_grained ? "msDS-PasswordComplexityEnabled" : "pwdProperties",
        fine_grained ? "msDS-PasswordHistoryLength" : "pwdHistoryLength",
        fine_grained ? "msDS-MinimumPasswordAge" : "minPwdAge",
    };
    std::string values[4];
    for (int i = 0; i < 4; ++i)
        if (entry.empty() || !read_value(entry, names[i], values[i])) return policy;
    long long length = 0, properties = 0, history = 0, age = 0, set = 0;
    const bool complex_flag = fine_grained && (values[1] == "TRUE" || values[1] == "FALSE");
    if (!to_number(last_set, set) || !to_number(values[0], length) || !to_number(values[2], history) ||
        !to_number(values[3], age) || (!complex_flag && !to_number(values[1], properties)))
        return policy;
    policy.known = true;
    policy.min_length = static_cast<long>(length);
    // DOMAIN_PASSWORD_COMPLEX is pwdProperties' lowest bit.
    policy.complexity = fine_grained ? values[1] == "TRUE" : (properties & 1) != 0;
    policy.history = static_cast<long>(history);
    policy.min_age = age < 0 ? -age : age;
    policy.last_set = set;
    return policy;
}

}   // namespace ad

namespace {

// The modify and what it did. A success counts once the new password binds
// on a fresh connection (opened while the controller works on the change);
// a change whose answer was lost is settled by binds there within the
// answer timeout, as for directory servers.
NWCCODE ActiveDirectoryTransport::modify(const std::string& dn, const std::string& who, const Passwords& p,
                                         std::string_view account) {
    UnicodePwdChange change(p.old_typed, p.new_typed);
    ldap::Session checker;
    const SettleClock::time_point sent = SettleClock::now();
    const Answer answer = m_session.modify(dn, change.changes(), [&] { checker.open(m_config.link); });
    if (answer.result == LDAP_SUCCESS)
        return verified_code(ldap::verify(checker, m_config.link, who, p.old_utf8, p.new_utf8));
    if (answer.result > 0) {
        tell("modify", answer.text);
        if (ad::leading_error(answer.text) == ad::kPasswordRestriction)
            return ad::restriction_code(answer.text,
                                        ad::read_password_policy(m_session, dn, m_config.link.user_base),
                                        p.new_typed, account, ad::windows_time_now());
        return ad::change_code(answer);
    }
    m_session.close();
    if (!answer.sent) return NWE_CONN_DROPPED;
    const auto check = [&] {
        return ldap::new_password_opens(checker, m_config.link, who, p.old_utf8, p.new_utf8);
    };
    return settle_unanswered(check, sent, m_config.link.answer_timeout);
}

NWCCODE ActiveDirectoryTransport::change_password(std::string_view object_name, NWOBJ_TYPE type,
                                                  std::string_view old_password, std::string_view new_password) {
    if (const NWCCODE rc = refused_as_asked(object_name, type, old_password, new_password); rc != NWE_OK)
        return rc;
    if (!valid_account_name(object_name)) return NWE_NO_SUCH_OBJECT;
    if (const NWCCODE rc = ready(); rc != NWE_OK) return rc;
    std::string name_utf8;
    ldap::latin1_to_utf8(object_name, name_utf8);
    Secret old_utf8(old_password.size() * 2), new_utf8(new_password.size() * 2);
    ldap::latin1_to_utf8(old_password, old_utf8.text());
    ldap::latin1_to_utf8(new_password, new_utf8.text());
    const Passwords p{old_password, new_password, old_utf8.text(), new_utf8.text()};
    const std::string who = name_utf8 + "@" + m_config.domain;
    const Answer bound = m_session.bind(who, p.old_utf8);
    if (bound.result != LDAP_SUCCESS) return refused_bind(bound, object_name, p, name_utf8);
    std::string dn;
    if (const NWCCODE rc = user_entry(name_utf8, dn); rc != NWE_OK) return rc;
    return modify(dn, who, p, object_name);
}

}   // namespace

std::unique_ptr<Transport> make_active_directory_transport(const ActiveDirectoryServer& server,
                                                           std::string& error) {
    auto transport = std::make_unique<ActiveDirectoryTransport>(server.name, server.config);
    std::string why;
    if (!transport->attach(why)) {
        error = server.where + (server.config.link.ca_file.empty() ? ": TLS: " : ".ca_file: ") + why;
        return nullptr;
    }
    return transport;
}

}   // namespace nwcalls
