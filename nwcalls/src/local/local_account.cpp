// A change of the login password: passwd asks for the current password,
// the new one and the new one again; success only on its word for it and
// status 0. Before the new password has been retyped nothing can have
// changed: passwd gone silent or asking something else is ended and read as
// a refusal. After, a passwd that neither says it changed the password nor
// refuses it is ended, and the change is settled by the library's one rule
// (settling.h), with the shadow file's answer as the check.
#include "local_account.h"

#include <pwd.h>
#include <unistd.h>

#include "passwd_program.h"
#include "passwd_session.h"
#include "passwd_words.h"
#include "password_check.h"
#include "password_service.h"
#include "wipe.h"

namespace nwcalls {
namespace {

using local::Heard;
using local::PasswdSession;
using local::Stage;

class LocalAccount final : public PasswordService {
public:
    explicit LocalAccount(const LocalServer& server)
        : PasswordService(server.name), m_answer_timeout(server.answer_timeout) {
        m_in_use = ::access(local::passwd_program(), X_OK) == 0;
        if (!m_in_use) m_why_not = std::string(local::passwd_program()) + " cannot be run";
    }
    std::string why_not_in_use() const override { return m_why_not; }

    // The account is that of the user running the program, whatever the
    // workstation's login.
    Check check(std::string_view) override {
        const struct passwd* account = getpwuid(getuid());
        if (account == nullptr) return {local::passwd_program(), UserPresence::Missing, {}, "of this process"};
        return {std::string(local::passwd_program()) + ", the login account",
                UserPresence::Found,
                {},
                account->pw_name};
    }

    NWCCODE change_password(std::string_view object_name, NWOBJ_TYPE type, std::string_view old_password,
                            std::string_view new_password) override;

private:
    NWCCODE converse(PasswdSession& passwd, const std::string& old_password, const std::string& new_password);
    NWCCODE stopped(PasswdSession& passwd, Heard heard, Stage stage);
    NWCCODE after_retype(PasswdSession& passwd, Heard heard, SettleClock::time_point sent,
                         const std::string& new_password);
    void tell_words(const PasswdSession& passwd) const;

    local::Clock::time_point deadline() const { return local::Clock::now() + m_answer_timeout; }

    std::chrono::milliseconds m_answer_timeout;
    std::string m_why_not;
};

// A byte the terminal would take for an editing or signal key (erase, kill
// the line, interrupt) rather than pass on.
bool holds_control(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

// passwd stopped short of the retyped new password: nothing was changed.
// Silence gets the answer of a server that cannot take the change now; a
// refusal, or anything else it asks or says, the code of its words.
NWCCODE LocalAccount::stopped(PasswdSession& passwd, Heard heard, Stage stage) {
    passwd.end();
    if (heard == Heard::Silence) return NWE_SERVER_BUSY;
    return local::refusal_in(passwd.words_since_answer(), stage);
}

// After the retyped new password: passwd's word and status 0 are a change;
// a refusal ends it (it asks for a new password again, or exits saying
// why); anything else leaves the outcome to be settled.
NWCCODE LocalAccount::after_retype(PasswdSession& passwd, Heard heard, SettleClock::time_point sent,
                                   const std::string& new_password) {
    const bool said_updated = mentions_any(passwd.words_since_answer(), {local::kUpdated});
    if (heard == Heard::Ended && passwd.exit_status() == 0 && said_updated) return NWE_OK;
    if (heard == Heard::Ended && passwd.exit_status() > 0)
        return local::refusal_in(passwd.words_since_answer(), Stage::New);
    const bool asks_again = heard == Heard::Prompt && passwd.prompt() == local::kNewPrompt;
    passwd.end();
    if (asks_again) return local::refusal_in(passwd.words_since_answer(), Stage::New);
    const auto check = [&] { return local::opens_account(new_password, m_answer_timeout); };
    return settle_unanswered(check, sent, m_answer_timeout);
}

NWCCODE LocalAccount::converse(PasswdSession& passwd, const std::string& old_password,
                               const std::string& new_password) {
    Heard heard = passwd.hear(deadline());
    if (heard != Heard::Prompt || passwd.prompt() != local::kCurrentPrompt || !passwd.answer(old_password))
        return stopped(passwd, heard, Stage::Current);
    heard = passwd.hear(deadline());
    if (heard != Heard::Prompt || passwd.prompt() != local::kNewPrompt || !passwd.answer(new_password))
        return stopped(passwd, heard, Stage::Current);
    heard = passwd.hear(deadline());
    if (heard != Heard::Prompt || passwd.prompt() != local::kRetypePrompt || !passwd.answer(new_password))
        return stopped(passwd, heard, Stage::New);
    const SettleClock::time_point sent = SettleClock::now();
    return after_retype(passwd, passwd.hear(deadline()), sent, new_password);
}

// passwd's own words, one line each on standard error (without its own
// "passwd: "). Never a password: it asks with echo off, and is answered
// only then.
void LocalAccount::tell_words(const PasswdSession& passwd) const {
    std::string_view words = passwd.words();
    while (!words.empty()) {
        const std::size_t end = std::min(words.find('\n'), words.size());
        std::string_view line = words.substr(0, end);
        words.remove_prefix(std::min(end + 1, words.size()));
        line = line.substr(0, line.find_last_not_of(" \r") + 1);
        if (line.starts_with("passwd: ")) line.remove_prefix(8);
        if (local::worth_telling(line)) tell("passwd", line);
    }
}

NWCCODE LocalAccount::change_password(std::string_view object_name, NWOBJ_TYPE type, std::string_view old_password,
                                      std::string_view new_password) {
    if (const NWCCODE rc = refused_as_asked(object_name, type, old_password, new_password); rc != NWE_OK)
        return rc;
    if (!in_use()) return NWE_CONN_DROPPED;
    if (holds_control(old_password) || holds_control(new_password)) return NWE_PASSWORD_NOT_ACCEPTED;
    // As a UTF-8 desktop's login screen sends them. Room reserved up front,
    // so that no reallocation leaves a copy unwiped.
    std::string old_utf8, new_utf8;
    old_utf8.reserve(2 * old_password.size());
    new_utf8.reserve(2 * new_password.size());
    latin1_to_utf8(old_password, old_utf8);
    latin1_to_utf8(new_password, new_utf8);
    PasswdSession passwd;
    std::string why;
    NWCCODE code = NWE_SERVER_BUSY;
    if (!passwd.start(local::passwd_program(), why))
        tell("passwd", why);
    else
        code = converse(passwd, old_utf8, new_utf8);
    if (code != NWE_OK) tell_words(passwd);
    wipe(old_utf8);
    wipe(new_utf8);
    return code;
}

}   // namespace

std::unique_ptr<Transport> make_local_transport(const LocalServer& server) {
    return std::make_unique<LocalAccount>(server);
}

}   // namespace nwcalls
