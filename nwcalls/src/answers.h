// A file server's answers to a password change, for every kind of server.
// The program reads only the low byte of a completion code and has a line
// for each answer below; every transport lands its server's answer on the
// nearest of them. A server's answer travels as 0x89 and the answer byte;
// the embedded network gives the answer byte alone, as its servers always
// have. Both read the same in the program's report.
#pragma once

#include <array>
#include <cstdint>

#include "nwcalls.h"

namespace nwcalls {

// The answer bytes.
inline constexpr std::uint8_t kPasswordChanged = 0x00;
inline constexpr std::uint8_t kPasswordUsedBefore = 0xD7;
inline constexpr std::uint8_t kPasswordTooShort = 0xD8;
inline constexpr std::uint8_t kWildcardInName = 0xF0;
inline constexpr std::uint8_t kNoChangeAllowed = 0xF8;
inline constexpr std::uint8_t kNoSuchObject = 0xFC;
inline constexpr std::uint8_t kBinderyLocked = 0xFE;
inline constexpr std::uint8_t kWrongPassword = 0xFF;

// An answer byte as a server's completion code.
constexpr NWCCODE server_answer(std::uint8_t answer) {
    return answer == kPasswordChanged ? NWE_OK : static_cast<NWCCODE>(0x8900 | answer);
}

inline constexpr NWCCODE NWE_PASSWORD_NOT_UNIQUE = server_answer(kPasswordUsedBefore);
inline constexpr NWCCODE NWE_PASSWORD_TOO_SHORT = server_answer(kPasswordTooShort);
inline constexpr NWCCODE NWE_ILLEGAL_WILDCARD = server_answer(kWildcardInName);
inline constexpr NWCCODE NWE_NO_ACCESS = server_answer(kNoChangeAllowed);
inline constexpr NWCCODE NWE_NO_SUCH_OBJECT = server_answer(kNoSuchObject);
inline constexpr NWCCODE NWE_SERVER_BUSY = server_answer(kBinderyLocked);
inline constexpr NWCCODE NWE_BAD_PASSWORD = server_answer(kWrongPassword);

// The client's own refusal to send a password over a link that is neither
// encrypted nor to a loopback address. Its low byte reads as "You Do Not
// Have Proper Access" in the program's report.
inline constexpr NWCCODE NWE_INSECURE_LINK = 0x88F8;

// What each answer tells the user, in the words of the program's report.
struct AnswerMeaning {
    std::uint8_t answer;
    const char* meaning;
};

inline constexpr std::array<AnswerMeaning, 8> kAnswerMeanings{{
    {kPasswordChanged, "the password was changed"},
    {kPasswordUsedBefore, "the new password was used before"},
    {kPasswordTooShort, "the new password does not pass the server's rules (too short)"},
    {kWildcardInName, "the user name holds a wildcard"},
    {kNoChangeAllowed, "the user may not change the password (now)"},
    {kNoSuchObject, "the server has no such user"},
    {kBinderyLocked, "the server cannot take the change now; nothing was changed"},
    {kWrongPassword, "the old password is wrong"},
}};

}   // namespace nwcalls
