// Settling a change whose outcome is unknown, and the codes of checked
// successes.
#include "settling.h"

#include <algorithm>
#include <thread>

#include "answers.h"

namespace nwcalls {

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
