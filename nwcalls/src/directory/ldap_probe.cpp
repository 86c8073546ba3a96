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
    return success_outcome([&](const std::string& p) { return binds(fresh, who, p); }, old_password, new_password);
}

Opens new_password_opens(Session& fresh, const LdapConfig& config, const std::string& who,
                         const std::string& old_password, const std::string& new_password) {
    if (!usable(fresh, config)) return Opens::CannotTell;
    return settle_check([&](const std::string& p) { return binds(fresh, who, p); }, old_password, new_password);
}

}   // namespace nwcalls::ldap
