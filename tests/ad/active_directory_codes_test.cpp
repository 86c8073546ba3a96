// Active Directory's answers as the domain controllers word them (Samba's
// and Windows' messages), each to its completion code; and the password
// value AD takes.
#include <gtest/gtest.h>

#include "hex_code.h"

#include <cstdio>

#include "active_directory_codes.h"
#include "answers.h"

namespace {

using namespace nwcalls;
using kelvora_test::hex;

// Every table row carries the same LDAP result, so only the text after "data" can separate them.
// Codes 773 and 532 share NWE_BAD_PASSWORD with a plain wrong password, which is why
// must_change_first is checked beside bind_code.
TEST(ActiveDirectoryCodes, RefusedBindsByTheirData) {
    struct Case {
        const char* text;
        NWCCODE code;
        bool must_change_first;
    };
    const std::string prefix = "80090308: LdapErr: DSID-0C0903A9, comment: AcceptSecurityContext error, data ";
    const Case cases[] = {
        {"52e, v1db1", NWE_BAD_PASSWORD, false},   // wrong password, or no such user
        {"525, v1db1", NWE_NO_SUCH_OBJECT, false},
        {"530, v1db1", NWE_NO_ACCESS, false},     // not at this time of day
        {"533, v1db1", NWE_NO_ACCESS, false},     // disabled
        {"701, v1db1", NWE_NO_ACCESS, false},     // account expired
        {"775, v1db1", NWE_NO_ACCESS, false},     // locked out
        {"773, v1db1", NWE_BAD_PASSWORD, true},   // must change at next logon
        {"532, v1db1", NWE_BAD_PASSWORD, true},   // password expired
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // For the first row the message ends in "data 52e, v1db1"; the digits between "data " and
        // the comma are all that differs from row to row.
        const ldap::Answer bind{LDAP_INVALID_CREDENTIALS, PP_noError, prefix + c.text};
        EXPECT_EQ(hex(ad::bind_code(bind)), hex(c.code));
        EXPECT_EQ(ad::must_change_first(bind), c.must_change_first);
    }
    // With no data code in the text, the refusal still reads as a wrong password. On the next line
    // the lost link shows in the result alone, with an empty text.
    EXPECT_EQ(hex(ad::bind_code({LDAP_INVALID_CREDENTIALS, PP_noError, "no data here"})), hex(NWE_BAD_PASSWORD));
    EXPECT_EQ(hex(ad::bind_code({LDAP_SERVER_DOWN, PP_noError, ""})), hex(NWE_CONN_DROPPED));
}

TEST(ActiveDirectoryCodes, RefusedChangesByTheirLeadingCode) {
    struct Case {
        int result;
        const char* text;
        NWCCODE code;
    };
    // Five rows share 0000052D and the same LDAP result yet expect five different codes, so the
    // wording after the number has to be read too. 00000056 comes with that result as well but
    // means a wrong old password. The last three rows have no text and rest on the result.
    const Case cases[] = {
        {LDAP_CONSTRAINT_VIOLATION,
         "0000052D: Constraint violation - check_password_restrictions: the password is too short. It should be "
         "equal or longer than 8 characters!",
         NWE_PASSWORD_TOO_SHORT},
        {LDAP_CONSTRAINT_VIOLATION,
         "0000052D: Constraint violation - check_password_restrictions: the password does not meet the complexity "
         "criteria!",
         NWE_PASSWORD_TOO_SIMPLE},
        {LDAP_CONSTRAINT_VIOLATION,
         "0000052D: Constraint violation - check_password_restrictions: the password was already used (in "
         "history)!",
         NWE_PASSWORD_NOT_UNIQUE},
        {LDAP_CONSTRAINT_VIOLATION,
         "0000052D: Constraint violation - check_password_restrictions: password is too young to change!",
         NWE_NO_ACCESS},
        // Windows says no more than the code: without its policy the line
        // claims no reason.
        {LDAP_CONSTRAINT_VIOLATION,
         "0000052D: AtrErr: DSID-03191083, #1:\n\t0: 0000052D: DSID-03191083, problem 1005",
         NWE_PASSWORD_NOT_ACCEPTED},
        {LDAP_CONSTRAINT_VIOLATION,
         "00000056: Constraint violation - check_password_restrictions: The old password specified doesn't match!",
         NWE_BAD_PASSWORD},
        {LDAP_INSUFFICIENT_ACCESS, "00002098: SecErr: DSID-03150E8E, problem 4003 (INSUFF_ACCESS_RIGHTS)",
         NWE_NO_ACCESS},
        {LDAP_BUSY, "", NWE_SERVER_BUSY},
        {LDAP_TIMEOUT, "", NWE_CONN_DROPPED},
        {LDAP_SUCCESS, "", NWE_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hex(ad::change_code({c.result, PP_noError, c.text})), hex(c.code));
    }
}

// Windows' 0000052D names no reason: the domain's policy, read after the
// refusal, shows which rule the new password breaks.
TEST(ActiveDirectoryCodes, PolicyTellsWhyWindowsRefused) {
    // This is the same text that change_code maps to NWE_PASSWORD_NOT_ACCEPTED in the test above;
    // here the policy is what refines it.
    const char* const windows = "0000052D: AtrErr: DSID-03191083, #1:\n\t0: 0000052D: DSID-03191083, problem 1005";
    // Times count in units of 100 ns: 86400 s times 10,000,000 is 864000000000. A fixed "now"
    // keeps the ages independent of the machine's clock.
    const long long day = 864000000000LL, now = 133000000000000000LL;
    // The password was set two days ago against a minimum age of one day, so age never explains a
    // refusal under this policy and the other rules get their turn.
    ad::PasswordPolicy domain{true, 8, true, 24, day, now - 2 * day};
    // Each copy departs from the base policy in one field, so a changed outcome points to that one
    // rule.
    ad::PasswordPolicy young = domain, plain = domain, no_history = domain;
    young.last_set = now - day / 2;
    plain.complexity = false;
    no_history.history = 0;
    // Left as default constructed, it stands for a failed read: even "x", far below 8 characters,
    // must not be called too short.
    ad::PasswordPolicy unread;
    struct Case {
        const char* what;
        // A reference is enough: the named policies outlive the table, and the temporary in the
        // must-change row lives as long as the array, because brace initialization of an aggregate
        // extends it.
        const ad::PasswordPolicy& policy;
        const char* password;
        NWCCODE code;
    };
    // "Sh.rt99" mixes four character classes, so only its length fails. The Latin-1 password has
    // 10 characters but just two classes; counting its accented letters as symbols would wrongly
    // give three. Its literal is split because "A" to "F" after \xe9 would be read as more hex
    // digits. When nothing else is broken, a history above zero is taken as the reason.
    const Case cases[] = {
        {"changed half a day ago, a day's minimum age", young, "Long.Enough9", NWE_NO_ACCESS},
        {"7 characters, 8 wanted", domain, "Sh.rt99", NWE_PASSWORD_TOO_SHORT},
        {"13 lower-case characters, complexity on", domain, "lowercaseonly", NWE_PASSWORD_TOO_SIMPLE},
        {"three classes but the account name", domain, "Alice.2024x", NWE_PASSWORD_TOO_SIMPLE},
        {"upper case, lower case and Latin-1 letters count as such", domain,
         "\xc9t\xe9"
         "Abcdefg",
         NWE_PASSWORD_TOO_SIMPLE},
        {"13 lower-case characters, complexity off: the history is left", plain, "lowercaseonly",
         NWE_PASSWORD_NOT_UNIQUE},
        {"no rule broken and no history", no_history, "Good.Pass99", NWE_PASSWORD_NOT_ACCEPTED},
        {"a user who must change is not held by the minimum age", ad::PasswordPolicy{true, 8, true, 24, day, 0},
         "Good.Pass99", NWE_PASSWORD_NOT_UNIQUE},
        {"the policy could not be read", unread, "x", NWE_PASSWORD_NOT_ACCEPTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The account name is passed in capitals while the password holds "Alice", so the name
        // check has to ignore case.
        EXPECT_EQ(hex(ad::restriction_code(windows, c.policy, c.password, "ALICE", now)), hex(c.code));
    }
    // Where the server names the reason (Samba), that decides.
    EXPECT_EQ(hex(ad::restriction_code("0000052D: Constraint violation - password is too young to change!", domain,
                                       "Sh.rt99", "ALICE", now)),
              hex(NWE_NO_ACCESS));
}

TEST(ActiveDirectoryCodes, PasswordValueIsQuotedUtf16le) {
    std::string value;
    ad::quoted_utf16le("P\xe9x", value);   // Latin-1 é
    // Five characters with the quotes, two bytes each, low byte first, make 10. The length is
    // given because the literal holds zero bytes and would otherwise end after the first quote.
    EXPECT_EQ(value, std::string("\"\0P\0\xe9\0x\0\"\0", 10));
}

}   // namespace
