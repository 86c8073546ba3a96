// Directory answers as completion codes: the line of the report each one
// gives is decided by the low byte.
#include <gtest/gtest.h>

#include <cstdio>

#include "ldap_codes.h"

namespace {

using namespace nwcalls;
using namespace nwcalls::ldap;

// Checks, without a server, how a directory's answer becomes a completion code. Each hand-built
// answer holds a result code, a password policy error and a diagnostic text; change_code turns it
// into one code, which is compared as four-digit hex so that a failure prints in the form used in
// the table. The last test looks at the low byte alone and at link_code, the mapping for link
// errors.
std::string hex(NWCCODE code) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", code);
    return text;
}

TEST(LdapCodes, AnswersMapToTheNearestLine) {
    struct Case {
        Answer answer;
        NWCCODE code;
    };
    // A specific policy error outranks the text: "Password fails quality checking policy" gives
    // 0x89D8 beside PP_passwordTooShort, but NWE_PASSWORD_TOO_SIMPLE beside PP_noError. Without a
    // policy error the text can decide, as for LDAP_UNWILLING_TO_PERFORM, where "unwilling to
    // verify old password" gives 0x89FF and "operation not supported" 0x89F8.
    const Case cases[] = {
        {{LDAP_SUCCESS, PP_noError, ""}, NWE_OK},
        {{LDAP_CONSTRAINT_VIOLATION, PP_passwordTooShort, "Password fails quality checking policy"}, 0x89D8},
        {{LDAP_CONSTRAINT_VIOLATION, PP_insufficientPasswordQuality, ""}, NWE_PASSWORD_TOO_SIMPLE},
        {{LDAP_CONSTRAINT_VIOLATION, PP_passwordTooLong, ""}, NWE_PASSWORD_NOT_ACCEPTED},
        {{LDAP_CONSTRAINT_VIOLATION, PP_passwordInHistory, "Password is in history of old passwords"}, 0x89D7},
        {{LDAP_CONSTRAINT_VIOLATION, PP_noError, "Password is not being changed from existing value"}, 0x89D7},
        {{LDAP_CONSTRAINT_VIOLATION, PP_noError, "Password is too short"}, 0x89D8},
        {{LDAP_CONSTRAINT_VIOLATION, PP_noError, "Password fails quality checking policy"},
         NWE_PASSWORD_TOO_SIMPLE},
        // A reason the library cannot read: the line claims none.
        {{LDAP_CONSTRAINT_VIOLATION, PP_noError, "some other constraint"}, NWE_PASSWORD_NOT_ACCEPTED},
        {{LDAP_CONSTRAINT_VIOLATION, PP_passwordTooYoung, ""}, 0x89F8},
        {{LDAP_INSUFFICIENT_ACCESS, PP_passwordModNotAllowed, ""}, 0x89F8},
        {{LDAP_INVALID_CREDENTIALS, PP_accountLocked, ""}, 0x89F8},
        {{LDAP_UNWILLING_TO_PERFORM, PP_changeAfterReset, ""}, 0x89F8},
        {{LDAP_INVALID_CREDENTIALS, PP_passwordExpired, ""}, 0x89FF},
        {{LDAP_UNWILLING_TO_PERFORM, PP_mustSupplyOldPassword, ""}, 0x89FF},
        {{LDAP_INVALID_CREDENTIALS, PP_noError, ""}, 0x89FF},
        {{LDAP_UNWILLING_TO_PERFORM, PP_noError, "unwilling to verify old password"}, 0x89FF},
        {{LDAP_UNWILLING_TO_PERFORM, PP_noError, "operation not supported"}, 0x89F8},
        {{LDAP_INSUFFICIENT_ACCESS, PP_noError, ""}, 0x89F8},
        {{LDAP_NO_SUCH_OBJECT, PP_noError, ""}, 0x89FC},
        {{LDAP_BUSY, PP_noError, ""}, 0x89FE},
        {{LDAP_UNAVAILABLE, PP_noError, ""}, 0x89FE},
        {{LDAP_PROTOCOL_ERROR, PP_noError, ""}, 0x89FE},
        {{LDAP_SERVER_DOWN, PP_noError, ""}, NWE_CONN_DROPPED},
        {{LDAP_TIMEOUT, PP_noError, ""}, NWE_CONN_DROPPED},
        {{LDAP_CONNECT_ERROR, PP_noError, ""}, NWE_CONN_DROPPED},
    };
    // All rows share one expectation, so the message repeats the inputs to tell which row failed;
    // EXPECT lets the remaining rows run.
    for (const auto& c : cases) {
        EXPECT_EQ(hex(change_code(c.answer)), hex(c.code))
            << "result " << c.answer.result << ", policy " << c.answer.policy << ", text \"" << c.answer.text
            << "\"";
    }
}

TEST(LdapCodes, ClientSideCodesReadAsAServerThatCannotChangeNow) {
    // The program reads the low byte only: 0xFE is its "Bindery Is Locked"
    // line, the one that says nothing was changed there.
    EXPECT_EQ(change_code({LDAP_TIMEOUT, PP_noError, ""}) & 0xFF, 0xFE);
    // LDAP_BUSY maps to 0x89FE in the table above, so a lost server and a busy one end in the same
    // low byte although their full codes differ.
    EXPECT_EQ(change_code({LDAP_SERVER_DOWN, PP_noError, ""}) & 0xFF, 0xFE);
    // The same low byte as 0x89F8, the code for insufficient access, so a change refused for an
    // insecure link reads as one that is not permitted.
    EXPECT_EQ(NWE_INSECURE_LINK & 0xFF, 0xF8);
    // link_code keeps a timeout apart from a lost server, while change_code gives NWE_CONN_DROPPED
    // for both.
    EXPECT_EQ(hex(link_code(LDAP_TIMEOUT)), hex(NWE_TIMEOUT));
    EXPECT_EQ(hex(link_code(LDAP_SERVER_DOWN)), hex(NWE_CONN_DROPPED));
}

}   // namespace
