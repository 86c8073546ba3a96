// Directory servers (LDAP) as connections of the workstation: the scan lists
// the file-server objects (class device) under the server base, and a
// password change is a bind as the user followed by the password modify
// extended operation, each server's password policy deciding the answer.
// A success is only reported once the new password binds on a fresh
// connection, and a change whose answer was lost is settled the same way.
#include "ldap_transport.h"

#include <vector>

#include "ldap_codes.h"
#include "ldap_probe.h"
#include "ldap_session.h"
#include "ldap_text.h"
#include "text.h"

namespace nwcalls {

namespace {

using ldap::Answer;

constexpr std::size_t max_bindery_name = NW_MAX_OBJECT_NAME_LEN - 1;

class LdapTransport final : public Transport {
public:
    LdapTransport(std::string name, LdapConfig config) : m_name(std::move(name)), m_config(std::move(config)) {}

    // Opens the connection at start-up; a server that cannot be reached
    // stays attached but not in use for the whole run. False, with the
    // reason, when the TLS settings cannot be put in place.
    bool attach(std::string& why) {
        const NWCCODE rc = m_session.open(m_config, why);
        m_in_use = rc == NWE_OK;
        if (!m_in_use) m_why_not = why;
        return rc != ldap::kTlsSetupFailed;
    }
    std::string why_not_in_use() const override { return m_why_not; }

    const std::string& server_name() const override { return m_name; }
    bool in_use() const override { return m_in_use; }
    bool folds_password_case() const override { return false; }

    NWCCODE scan_object(std::string_view pattern, NWOBJ_TYPE type, std::uint32_t position,
                        ScannedObject& out) override;
    NWCCODE change_password(std::string_view object_name, NWOBJ_TYPE type, std::string_view old_password,
                            std::string_view new_password) override;
    Check check(std::string_view login) override;

private:
    NWCCODE reconnect();
    NWCCODE load_servers();
    int find_user(const std::string& name_utf8, bool& found);
    NWCCODE user_lookup_code(const std::string& name_utf8);
    bool lookup_is_authoritative();
    NWCCODE change_as(const std::string& dn, std::string_view old_password, std::string_view new_password);
    NWCCODE modify(const std::string& dn, const std::string& old_utf8, const std::string& new_utf8);
    NWCCODE ended(const Answer& answer);

    std::string m_name;                   // the file server's name as the workstation knows it
    LdapConfig m_config;                  // from the workstation's description
    ldap::Session m_session;              // closed after a failure, reopened on the next call
    bool m_in_use = false;                // reachable at start-up
    std::string m_why_not;                // why not, when it was not
    std::vector<std::string> m_servers;   // the last scan's file-server names (Latin-1), server order
};

// Opens the session again when an earlier failure closed it, or when the
// server has closed the link since the last call (an idle timeout, a
// restart): nothing has been sent yet, so opening afresh once is safe. A new
// link always goes through StartTLS before anything is sent.
NWCCODE LdapTransport::reconnect() {
    if (!m_in_use) return NWE_CONN_DROPPED;
    if (m_session.is_open() && !m_session.link_was_closed()) return NWE_OK;
    return m_session.open(m_config);
}

NWCCODE LdapTransport::load_servers() {
    m_servers.clear();
    if (m_config.server_base.empty()) return NWE_OK;
    std::vector<std::string> names;
    // A subtree search: slapd returns its results in the order the entries
    // were added, where a one-level search comes sorted by RDN.
    const int rc = m_session.search(m_config.server_base, LDAP_SCOPE_SUBTREE, "(objectClass=device)", "cn", names);
    if (rc < 0) m_session.close();
    if (rc != LDAP_SUCCESS) return ldap::link_code(rc);
    std::string latin1;
    for (const auto& name : names) {
        // A name the program could not hold in its 48-byte buffer, or not
        // writable in 8 bits, is no bindery name: it is passed over.
        if (!name.empty() && ldap::utf8_to_latin1(name, latin1) && latin1.size() <= max_bindery_name)
            m_servers.push_back(latin1);
    }
    return NWE_OK;
}

NWCCODE LdapTransport::scan_object(std::string_view pattern, NWOBJ_TYPE type, std::uint32_t position,
                                   ScannedObject& out) {
    if (type != OT_FILE_SERVER && type != OT_WILD) return NWE_NO_MORE_ENTRIES;
    // A scan starts at position 0; the later calls of the same scan walk
    // the names read then, so that they stay in one consistent order.
    if (position == 0) {
        if (const NWCCODE rc = reconnect(); rc != NWE_OK) return rc;
        if (const NWCCODE rc = load_servers(); rc != NWE_OK) return rc;
    }
    std::uint32_t seen = 0;
    for (std::size_t i = 0; i < m_servers.size(); ++i) {
        if (!wildcard_match(pattern, m_servers[i])) continue;
        if (seen++ != position) continue;
        out = ScannedObject{m_servers[i], OT_FILE_SERVER, static_cast<NWOBJ_ID>(i + 1), 0, 0, 0};
        return NWE_OK;
    }
    return NWE_NO_MORE_ENTRIES;
}

NWCCODE LdapTransport::ended(const Answer& answer) {
    // After no answer the link's state is unknown: start afresh next time.
    if (answer.result < 0) m_session.close();
    return ldap::change_code(answer);
}

// Whether an anonymous search under the user base that finds nobody means
// there is nobody: only when anonymous users can see the entries there at
// all. Where an access rule hides them, finding nothing tells nothing.
bool LdapTransport::lookup_is_authoritative() {
    std::vector<std::string> visible;
    const int rc = m_session.search(m_config.user_base, LDAP_SCOPE_ONELEVEL, "(objectClass=*)", "1.1", visible, 1);
    if (rc < 0) m_session.close();
    return rc == LDAP_SUCCESS && !visible.empty();
}

// Looks the name up under the user base on the session as it is bound
// (anonymously, or after a refused bind): the search's result code, with
// found set when an entry answered. A link that failed is closed.
int LdapTransport::find_user(const std::string& name_utf8, bool& found) {
    std::vector<std::string> entries;
    const std::string filter = "(" + m_config.user_attribute + "=" + ldap::escape_filter_value(name_utf8) + ")";
    const int rc = m_session.search(m_config.user_base, LDAP_SCOPE_ONELEVEL, filter, "1.1", entries);
    if (rc < 0) m_session.close();
    found = !entries.empty();
    return rc;
}

// After a bind refused for its credentials: a user the server does not
// have is told apart from a wrong password by looking the name up under
// the user base, when that lookup can say so.
NWCCODE LdapTransport::user_lookup_code(const std::string& name_utf8) {
    bool found = false;
    if (find_user(name_utf8, found) != LDAP_SUCCESS || found) return NWE_BAD_PASSWORD;
    return lookup_is_authoritative() ? NWE_NO_SUCH_OBJECT : NWE_BAD_PASSWORD;
}

// The password modify request and what it did. A success counts once the
// new password binds on a fresh connection, opened while the server works
// on the change. An answer that does not come within the answer timeout,
// or a link that fails after the request went, leaves the server possibly
// still at work: fresh binds settle the outcome within the same budget.
NWCCODE LdapTransport::modify(const std::string& dn, const std::string& old_utf8, const std::string& new_utf8) {
    ldap::Session checker;
    const SettleClock::time_point sent = SettleClock::now();
    const Answer answer = m_session.modify_password(old_utf8, new_utf8, [&] { checker.open(m_config); });
    if (answer.result == LDAP_SUCCESS)
        return verified_code(ldap::verify(checker, m_config, dn, old_utf8, new_utf8));
    if (answer.result >= 0 || !answer.sent) return ended(answer);
    m_session.close();
    const auto check = [&] { return ldap::new_password_opens(checker, m_config, dn, old_utf8, new_utf8); };
    return settle_unanswered(check, sent, m_config.answer_timeout);
}

NWCCODE LdapTransport::change_as(const std::string& dn, std::string_view old_password,
                                 std::string_view new_password) {
    ldap::Secret old_utf8(old_password.size() * 2);
    ldap::Secret new_utf8(new_password.size() * 2);
    ldap::latin1_to_utf8(old_password, old_utf8.text());
    ldap::latin1_to_utf8(new_password, new_utf8.text());
    const Answer bound = m_session.bind(dn, old_utf8.text());
    if (bound.result != LDAP_SUCCESS) return ended(bound);
    // An empty new password asks the server to make one up (RFC 3062): the
    // user would never learn it. Refused here, as too short.
    if (new_utf8.text().empty()) return NWE_PASSWORD_TOO_SHORT;
    return modify(dn, old_utf8.text(), new_utf8.text());
}

NWCCODE LdapTransport::change_password(std::string_view object_name, NWOBJ_TYPE type,
                                       std::string_view old_password, std::string_view new_password) {
    if (type != OT_USER || object_name.empty()) return NWE_NO_SUCH_OBJECT;
    if (has_wildcard(object_name)) return NWE_ILLEGAL_WILDCARD;
    if (reconnect() != NWE_OK) return NWE_CONN_DROPPED;
    if (!m_session.link_is_private()) return NWE_INSECURE_LINK;
    // An empty password would make the bind an unauthenticated one.
    if (old_password.empty()) return NWE_BAD_PASSWORD;

    std::string name_utf8;
    ldap::latin1_to_utf8(object_name, name_utf8);
    const std::string dn =
        m_config.user_attribute + "=" + ldap::escape_dn_value(name_utf8) + "," + m_config.user_base;
    const NWCCODE rc = change_as(dn, old_password, new_password);
    if (rc == NWE_BAD_PASSWORD && m_session.is_open()) return user_lookup_code(name_utf8);
    return rc;
}

// How the link is kept private, and an anonymous lookup of the name under
// the user base: finding nobody tells only where anonymous users can see
// the entries there at all.
Transport::Check LdapTransport::check(std::string_view login) {
    Check c;
    if (reconnect() != NWE_OK) return {m_config.uri, UserPresence::Unknown, "it no longer answers", {}};
    if (m_config.uri.rfind("ldaps:", 0) == 0)
        c.how = m_config.uri + ", TLS verified";
    else if (m_config.start_tls)
        c.how = m_config.uri + ", StartTLS, TLS verified";
    else if (m_session.link_is_private())
        c.how = m_config.uri + ", in the clear to a loopback address";
    else
        return {m_config.uri + ", in the clear",
                UserPresence::Unknown,
                "passwords are not sent in the clear to another host",
                {}};
    std::string name_utf8;
    ldap::latin1_to_utf8(login, name_utf8);
    bool found = false;
    const int rc = find_user(name_utf8, found);
    if (rc == LDAP_SUCCESS && found)
        c.user = UserPresence::Found;
    else if (rc == LDAP_SUCCESS && lookup_is_authoritative())
        c.user = UserPresence::Missing;
    return c;
}

}   // namespace

std::unique_ptr<Transport> make_ldap_transport(const LdapServer& server, std::string& error) {
    auto transport = std::make_unique<LdapTransport>(server.name, server.config);
    std::string why;
    if (!transport->attach(why)) {
        error = server.where + (server.config.ca_file.empty() ? ": TLS: " : ".ca_file: ") + why;
        return nullptr;
    }
    return transport;
}

}   // namespace nwcalls
