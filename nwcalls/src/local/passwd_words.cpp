// passwd's words, as PAM's modules print them through it.
#include "passwd_words.h"

#include <array>

#include "answers.h"
#include "password_service.h"

namespace nwcalls::local {
namespace {

struct Refusal {
    std::string_view words;
    NWCCODE code;
};

// In this order: pam_pwquality words its length and reuse refusals as
// quality ones ("BAD PASSWORD: The password is shorter than 8 characters").
constexpr std::array<Refusal, 9> kRefusals{{
    // pam_unix: the new password is the current one ("The password has not
    // been changed."); pam_unix's remember and pam_pwhistory ("Password has
    // been already used."); pam_pwquality ("... is the same as the old one").
    {"has not been changed", NWE_PASSWORD_NOT_UNIQUE},
    {"already used", NWE_PASSWORD_NOT_UNIQUE},
    {"same as the old", NWE_PASSWORD_NOT_UNIQUE},
    // pam_unix: "You must choose a longer password.", "No password has been
    // supplied."; pam_pwquality: "shorter than"; pam_cracklib: "too short".
    {"choose a longer", NWE_PASSWORD_TOO_SHORT},
    {"No password has been supplied", NWE_PASSWORD_TOO_SHORT},
    {"shorter than", NWE_PASSWORD_TOO_SHORT},
    {"too short", NWE_PASSWORD_TOO_SHORT},
    // pam_unix: the minimum age has not passed.
    {"wait longer", NWE_NO_ACCESS},
    // pam_pwquality and pam_cracklib: every other rule of theirs (a
    // dictionary word, a palindrome, too similar, case changes only,
    // too few character classes...).
    {"BAD PASSWORD", NWE_PASSWORD_TOO_SIMPLE},
}};

}   // namespace

NWCCODE refusal_in(std::string_view words, Stage stage) {
    for (const Refusal& r : kRefusals)
        if (mentions_any(words, {r.words})) return r.code;
    // pam_unix refuses a wrong current password with "Authentication token
    // manipulation error", and passwd then ends.
    if (stage == Stage::Current && mentions_any(words, {"manipulation error", "Authentication failure"}))
        return NWE_BAD_PASSWORD;
    return NWE_PASSWORD_NOT_ACCEPTED;
}

bool worth_telling(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
        line.remove_suffix(1);
    return !line.empty() && line != kCurrentPrompt && line != kNewPrompt && line != kRetypePrompt &&
           !line.starts_with("Changing password for ");
}

}   // namespace nwcalls::local
