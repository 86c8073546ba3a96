// The completion codes of settled outcomes.
#include "settling.h"

#include "answers.h"

namespace nwcalls {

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

}   // namespace nwcalls
