// The workstation's own login account (kind = "local"): its description,
// and a real account made for each case whose password is changed through
// the library by a process running as that user, with the real passwd on a
// real pseudo-terminal; the shadow file's hash is checked with crypt(3).
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "answers.h"
#include "description.h"
#include "hex_code.h"
#include "local_change.h"
#include "local_user.h"
#include "nwcalls.h"

namespace kelvora_test {
namespace {

using nwcalls::Description;

TEST(LocalDescription, OneAccountThatIsNeverTheHome) {
    struct Case {
        std::string text, error;
    };
    const std::string second = "\n[[servers]]\nname = \"AGAIN\"\nkind = \"local\"\n";
    const Case cases[] = {
        {network("ALICE", "answer_timeout = 2.5\n"), ""},
        {network("ALICE", "", "WORKSTATION"),
         "net.toml: workstation.home: \"WORKSTATION\" is the workstation's own account (kind = \"local\"), which "
         "has no bindery of file servers"},
        {network("ALICE", "", "FS1", second),
         "net.toml: servers[3].kind: a second server of kind \"local\": the workstation has one account of its "
         "user (\"WORKSTATION\")"},
        {network("ALICE", "uri = \"ldap://127.0.0.1/\"\n"), "net.toml: servers[2].uri: unknown key"},
        {network("ALICE", "answer_timeout = 0\n"),
         "net.toml: servers[2].answer_timeout: must be from 0.1 to 60 seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Description d;
        std::string error;
        EXPECT_EQ(c.error.empty(), nwcalls::read_description(c.text, "net.toml", d, error));
        EXPECT_EQ(c.error, error);
        if (c.error.empty()) {
            ASSERT_NE(nwcalls::find_local_server(d, "workstation"), nullptr);
            EXPECT_EQ(nwcalls::find_local_server(d, "workstation")->answer_timeout.count(), 2500);
        }
    }
}

// passwd's answers as this machine's PAM gives them (Debian 12: pam_unix,
// whose "obscure" checks of palindromes, case changes and likeness are no
// longer in it), each its true line.
TEST(LocalAccount, EachAnswerOfPasswdIsItsTrueLine) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make the account";
    struct Case {
        const char* what;
        std::string old_password, new_password;
        int minimum_age;
        NWCCODE code;
        std::string words;   // passwd's, on standard error
        std::string holds;   // the password the shadow file holds after
    };
    // Typed in Latin-1; the account gets UTF-8, as a login screen sends it.
    const std::string latin1 =
                          "Gr\xFC\xDF"
                          "e.Neu.72",
                      utf8 =
                          "Gr\xC3\xBC\xC3\x9F"
                          "e.Neu.72";
    const Case cases[] = {
        {"changed", kOld, kNew, 0, NWE_OK, "", kNew},
        {"8-bit, as UTF-8", kOld, latin1, 0, NWE_OK, "", utf8},
        {"wrong current", "Not.The.One9", kNew, 0, nwcalls::NWE_BAD_PASSWORD,
         "nwcalls: WORKSTATION: passwd: Authentication token manipulation error\n", kOld},
        {"too short", kOld, "abc", 0, nwcalls::NWE_PASSWORD_TOO_SHORT,
         "nwcalls: WORKSTATION: passwd: You must choose a longer password.\n", kOld},
        {"the current one", kOld, kOld, 0, nwcalls::NWE_PASSWORD_NOT_UNIQUE,
         "nwcalls: WORKSTATION: passwd: The password has not been changed.\n", kOld},
        {"too soon", kOld, kNew, 5, nwcalls::NWE_NO_ACCESS,
         "nwcalls: WORKSTATION: passwd: You must wait longer to change your password.\n", kOld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LocalUser user(kOld);
        ASSERT_TRUE(user.made());
        if (c.minimum_age > 0) {
            ASSERT_TRUE(user.set_minimum_age(c.minimum_age));
        }
        const Change change = change_as(user, c.old_password, c.new_password, "answer_timeout = 5\n");
        EXPECT_EQ(hex(c.code), hex(change.code)) << change.said;
        EXPECT_NE(std::string::npos, change.said.find(c.words)) << change.said;
        EXPECT_EQ(std::string::npos, change.said.find(c.old_password)) << change.said;
        EXPECT_EQ(std::string::npos, change.said.find(c.new_password)) << change.said;
        EXPECT_TRUE(user.shadow_holds(c.holds));
        EXPECT_EQ(user.processes(), "") << "nothing of the change outlives it";
    }
}

}   // namespace
}   // namespace kelvora_test
