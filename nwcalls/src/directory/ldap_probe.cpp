// Checking passwords by binding on a fresh connection.
#include "ldap_probe.h"

namespace nwcalls::ldap {

namespace {

// The link to bind on: fresh, opened unless it is open and alive, and one
// a password may travel over.
bool usable(Session& fresh, const LdapConfig& config) {
    if ((!fresh.is_open() || fresh.link_was_closed()) && fresh.open(config) != NWE_OK) return false;
    return fresh.link_is_private();
}

Opens binds(Session& fresh, const std::string& who, const std::string& password) {
    const Answer answer = fresh.bind(who, password, false);
    if (answer.result == LDAP_SUCCESS) return Opens::Yes;
    if (answer.result < 0) fresh.close();
    return answer.result < 0 ? Opens::CannotTell : Opens::No;
}

}   // namespace

Outcome verify(Session& fresh, const LdapConfig& config, const std::string& who, const std::string& old_password,
               const std::string& new_password) {
    if (!usable(fresh, config)) return Outcome::Unknown;
    const Opens with_new = binds(fresh, who, new_password);
    if (with_new != Opens::No) return with_new == Opens::Yes ? Outcome::Changed : Outcome::Unknown;
    const Opens with_old = binds(fresh, who, old_password);
    if (with_old == Opens::CannotTell) return Outcome::Unknown;
    return with_old == Opens::Yes ? Outcome::NotChanged : Outcome::Neither;
}

Opens new_password_opens(Session& fresh, const LdapConfig& config, const std::string& who,
                         const std::string& old_password, const std::string& new_password) {
    if (!usable(fresh, config)) return Opens::CannotTell;
    const Opens with_new = binds(fresh, who, new_password);
    if (with_new == Opens::No) binds(fresh, who, old_password);
    return with_new;
}

}   // namespace nwcalls::ldap
