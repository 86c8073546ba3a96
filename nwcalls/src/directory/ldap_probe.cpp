// Settling a password change by binding on a fresh connection.
#include "ldap_probe.h"

#include "answers.h"

namespace nwcalls::ldap {

Outcome settle(Session& fresh, const LdapConfig& config, const std::string& dn, const std::string& old_password,
               const std::string& new_password) {
    if ((!fresh.is_open() || fresh.link_was_closed()) && fresh.open(config) != NWE_OK) return Outcome::Unknown;
    if (!fresh.link_is_private()) return Outcome::Unknown;
    const Answer with_new = fresh.bind(dn, new_password, false);
    if (with_new.result == LDAP_SUCCESS) return Outcome::Changed;
    if (with_new.result < 0) return Outcome::Unknown;
    const Answer with_old = fresh.bind(dn, old_password, false);
    if (with_old.result == LDAP_SUCCESS) return Outcome::NotChanged;
    return with_old.result < 0 ? Outcome::Unknown : Outcome::Neither;
}

}   // namespace nwcalls::ldap
