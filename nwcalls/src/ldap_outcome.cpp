// Settling a password change by binding on a fresh connection.
#include "ldap_outcome.h"

#include "answers.h"

namespace nwcalls::ldap {

Outcome settle(Session& fresh, const DirectoryConfig& config, const std::string& dn,
               const std::string& old_password, const std::string& new_password) {
    // A session that is still open is reused only if the server has not closed it; otherwise it is
    // opened again.
    if ((!fresh.is_open() || fresh.link_was_closed()) && fresh.open(config) != NWE_OK) return Outcome::Unknown;
    if (!fresh.link_is_private()) return Outcome::Unknown;
    const Answer with_new = fresh.bind(dn, new_password, false);
    if (with_new.result == LDAP_SUCCESS) return Outcome::Changed;
    // A negative code is libldap's own, such as a timeout or a lost link, and says nothing about
    // the password. A positive one is the server's reply, so the old password is tried next.
    if (with_new.result < 0) return Outcome::Unknown;
    const Answer with_old = fresh.bind(dn, old_password, false);
    if (with_old.result == LDAP_SUCCESS) return Outcome::NotChanged;
    return with_old.result < 0 ? Outcome::Unknown : Outcome::Neither;
}

NWCCODE verified_code(Outcome outcome) {
    switch (outcome) {
        case Outcome::Changed:
            return NWE_OK;
        // The server said yes, but the old password still opens the
        // account: nothing was changed there.
        case Outcome::NotChanged:
            return NWE_SERVER_BUSY;
        // Neither password opens the account now.
        case Outcome::Neither:
            return NWE_NO_ACCESS;
        case Outcome::Unknown:
            break;
    }
    return NWE_OUTCOME_UNKNOWN;
}

NWCCODE settled_code(Outcome outcome, bool still_running) {
    switch (outcome) {
        case Outcome::Changed:
            return NWE_OK;
        case Outcome::NotChanged:
            return still_running ? NWE_OUTCOME_UNKNOWN : NWE_CONN_DROPPED;
        case Outcome::Neither:
            return NWE_NO_ACCESS;
        case Outcome::Unknown:
            break;
    }
    return NWE_OUTCOME_UNKNOWN;
}

}   // namespace nwcalls::ldap
