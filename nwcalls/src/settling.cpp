// Settling a change whose outcome is unknown, checking a success, and the
// codes of checked successes.
#include "settling.h"

#include <algorithm>
#include <thread>

#include "answers.h"

namespace nwcalls {

Opens settle_check(const PasswordCheck& opens, const std::string& old_password, const std::string& new_password) {
    const Opens with_new = opens(new_password);
    if (with_new == Opens::No) opens(old_password);
    return with_new;
}

NWCCODE settle_unanswered(const NewPasswordCheck& check, SettleClock::time_point sent,
                          SettleClock::duration budget) {
    const SettleClock::time_point deadline = sent + budget;
    // The first pause is short: a server that had finished just as the
    // link went is seen at once, one still at work a little later.
    SettleClock::duration pause = std::chrono::milliseconds(250);
    for (;;) {
        if (check() == Opens::Yes) return NWE_OK;
        const SettleClock::time_point now = SettleClock::now();
        if (now >= deadline) return NWE_OUTCOME_UNKNOWN;
        std::this_thread::sleep_for(std::min(pause, deadline - now));
        pause *= 2;
    }
}

Outcome success_outcome(const PasswordCheck& opens, const std::string& old_password,
                        const std::string& new_password) {
    const Opens with_new = opens(new_password);
    if (with_new != Opens::No) return with_new == Opens::Yes ? Outcome::Changed : Outcome::Unknown;
    const Opens with_old = opens(old_password);
    if (with_old == Opens::CannotTell) return Outcome::Unknown;
    return with_old == Opens::Yes ? Outcome::NotChanged : Outcome::Neither;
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

}   // namespace nwcalls
