// What a password change did, when the server's answer does not say or
// cannot be taken at its word. The same rule for every kind of connection;
// each supplies its own way to check a password on a fresh link.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "nwcalls.h"

namespace nwcalls {

using SettleClock = std::chrono::steady_clock;

// What one check of a password on a fresh link shows.
enum class Opens {
    Yes,          // the password opens the account
    No,           // it is refused
    CannotTell,   // the server could not be asked (no link, no answer)
};

// A kind's check of one password on a fresh link.
using PasswordCheck = std::function<Opens(const std::string& password)>;

// One check while a change is settled: whether the new password opens the
// account. When it is refused the old one is tried as well, and its
// success clears the refusal from a count of failed logins (ppolicy's
// pwdMaxFailure, a domain's lockout threshold): checking a few times never
// locks the account.
Opens settle_check(const PasswordCheck& opens, const std::string& old_password, const std::string& new_password);

// The transport's check: does the new password open the account now? It
// may do more on the way (try the old one after a refusal, so that a
// server counting failed logins never locks the user out because of the
// checks), but only the new password's answer counts.
using NewPasswordCheck = std::function<Opens()>;

// A change request that may have reached the server got no answer (its
// link failed or stayed silent). A lost link says nothing of what the
// server still does with the request: it may finish it after the link is
// gone. So nothing here reads as "not changed": the new password is
// checked at once and then a few times, further and further apart, until
// budget from sent has passed (once at least); NWE_OK as soon as it works,
// NWE_OUTCOME_UNKNOWN ("may have changed") when it never did. Only an
// answer of the server's, or a request that never left, tells that nothing
// was changed, and the callers decide those themselves.
NWCCODE settle_unanswered(const NewPasswordCheck& check, SettleClock::time_point sent,
                          SettleClock::duration budget);

// Which password opens the account after the server answered success: the
// server has finished with the request, so what the checks show is final.
enum class Outcome {
    Changed,      // the new password works
    NotChanged,   // the new one is refused and the old one works
    Neither,      // both are refused
    Unknown,      // the server could not be asked
};

// After the server answered success: the new password, then (when it is
// refused) the old one.
Outcome success_outcome(const PasswordCheck& opens, const std::string& old_password,
                        const std::string& new_password);

// The completion code of a success the server answered, once checked.
NWCCODE verified_code(Outcome outcome);

}   // namespace nwcalls
