// Password changes on an embedded server: each answer the bindery gives,
// the order in which it checks, and what reaches the stored hash.
#include <string>

#include "network_fixture.h"

namespace {

using nwtest::NetworkTest;

// The code is compared whole, so 0x8900 and 0x00 are different answers although their low bytes
// agree.
struct ChangeCase {
    const char* name;
    const char* server;   // extra keys of the server's table
    const char* user;     // extra keys of GUEST's table (password "DEMO")
    const char* object;
    NWOBJ_TYPE type;
    const char* old_password;
    const char* new_password;
    NWCCODE code;
};

// A TOML key belongs to the table header last opened. The keys in c.server must therefore come
// before [[servers.users]], or "bindery_locked = true" would become a key of GUEST, and those in
// c.user must come after it.
std::string description_for(const ChangeCase& c) {
    return std::string(
               "[workstation]\nhome = \"FS1\"\nlogin = \"GUEST\"\nattachments = [{ server = \"FS1\" }]\n") +
           "[[servers]]\nname = \"FS1\"\n" + c.server +
           "\n[[servers.users]]\nname = \"GUEST\"\nhash = \"@DEMO@\"\n" + c.user + "\n";
}

// With min_length = 8, "SEVEN77" has 7 bytes and gets 0xD8 while "EIGHT888" has 8 and passes, so
// the minimum itself is allowed. An earlier password is refused when unique = true; the same kind
// of history without that key gives 0x00.
const ChangeCase kChanges[] = {
    {"Changed", "", "", "GUEST", OT_USER, "DEMO", "NEWPASS", 0x00},
    {"NameIgnoresCase", "", "", "guest", OT_USER, "DEMO", "NEWPASS", 0x00},
    {"EmptyNewPasswordAllowed", "", "", "GUEST", OT_USER, "DEMO", "", 0x00},
    {"SameAsCurrentWhenNotUnique", "", "", "GUEST", OT_USER, "DEMO", "DEMO", 0x00},
    {"SameAsCurrentWhenUnique", "", "unique = true", "GUEST", OT_USER, "DEMO", "DEMO", 0xD7},
    {"RememberedEarlierPassword", "", "unique = true\nhistory = 2\nprevious = [\"@OLD1@\", \"@OLD2@\"]", "GUEST",
     OT_USER, "DEMO", "OLD2", 0xD7},
    {"EarlierButNotUnique", "", "history = 2\nprevious = [\"@OLD1@\"]", "GUEST", OT_USER, "DEMO", "OLD1", 0x00},
    {"TooShort", "", "min_length = 8", "GUEST", OT_USER, "DEMO", "SEVEN77", 0xD8},
    {"LongEnough", "", "min_length = 8", "GUEST", OT_USER, "DEMO", "EIGHT888", 0x00},
    {"StarInName", "", "", "GU*", OT_USER, "DEMO", "NEWPASS", 0xF0},
    {"QuestionMarkInName", "", "", "GUES?", OT_USER, "DEMO", "NEWPASS", 0xF0},
    {"MayNotChange", "", "may_change = false", "GUEST", OT_USER, "DEMO", "NEWPASS", 0xF8},
    {"NoSuchUser", "", "", "NOBODY", OT_USER, "DEMO", "NEWPASS", 0xFC},
    {"UserOfAnotherType", "", "", "GUEST", OT_FILE_SERVER, "DEMO", "NEWPASS", 0xFC},
    {"BinderyLocked", "bindery_locked = true", "", "GUEST", OT_USER, "DEMO", "NEWPASS", 0xFE},
    {"WrongOldPassword", "", "", "GUEST", OT_USER, "DEMX", "NEWPASS", 0xFF},
    {"OldPasswordCaseMatters", "", "", "GUEST", OT_USER, "demo", "NEWPASS", 0xFF},
    {"OldPasswordTrailingBlankMatters", "", "", "GUEST", OT_USER, "DEMO ", "NEWPASS", 0xFF},
    {"FixedAnswer", "answer = 0x00DE", "", "GUEST", OT_USER, "DEMO", "NEWPASS", 0x00DE},
    {"FixedSuccessWithHighByte", "answer = 0x8900", "", "GUEST", OT_USER, "WRONG", "X", 0x8900},
    {"FixedAnswerBeforeEveryCheck", "answer = 0x0001\nbindery_locked = true", "", "GU*", OT_USER, "X", "Y",
     0x0001},
    // The order of the checks: each case fails two of them and gets the first.
    {"WildcardBeforeLocked", "bindery_locked = true", "", "*", OT_USER, "DEMO", "NEWPASS", 0xF0},
    {"LockedBeforeNoUser", "bindery_locked = true", "", "NOBODY", OT_USER, "DEMO", "NEWPASS", 0xFE},
    {"NoUserBeforeOldPassword", "", "", "NOBODY", OT_USER, "WRONG", "NEWPASS", 0xFC},
    {"OldPasswordBeforeMayNotChange", "", "may_change = false", "GUEST", OT_USER, "WRONG", "NEWPASS", 0xFF},
    {"MayNotChangeBeforeTooShort", "", "may_change = false\nmin_length = 8", "GUEST", OT_USER, "DEMO", "X", 0xF8},
    {"TooShortBeforeReused", "", "min_length = 8\nunique = true", "GUEST", OT_USER, "DEMO", "DEMO", 0xD8},
};

class Changes : public NetworkTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(Changes, ServerAnswers) {
    const ChangeCase& c = GetParam();
    ASSERT_EQ(start(description_for(c)), NWE_OK);
    // Read after the start, so that nothing the start does to the file is taken for an effect of
    // the change.
    std::string before = kelvora_test::read_text(m_config);
    EXPECT_EQ(NWCHANGEOBJECTPASSWORD(1, c.object, c.type, c.old_password, c.new_password), c.code);
    std::string after = kelvora_test::read_text(m_config);
    // The row answering 0x8900 takes the other branch and must leave the file as it was. Setting
    // DEMO over DEMO must alter the file too, so a new hash has to be stored even for the same
    // password.
    if (c.code == 0x00) {
        EXPECT_NE(after, before) << "a change is stored";
    } else {
        EXPECT_EQ(after, before) << "a refusal changes nothing";
    }
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Answers, Changes, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetworkTest, PasswordsAreComparedAsTheBytesGiven) {
    // 0xE9 upper-cased by the workstation is 0xC9; the library compares
    // bytes and does no case folding of its own.
    ASSERT_EQ(start(nwtest::kOneServer), NWE_OK);
    // The later steps depend on the password stored here. The E9 attempt must fail without
    // replacing C9, or the call after it would be refused.
    ASSERT_EQ(change("FS1", "GUEST", "DEMO", "CAF\xc9"), NWE_OK);
    EXPECT_EQ(change("FS1", "GUEST", "CAF\xe9", "X"), 0xFF);
    EXPECT_EQ(change("FS1", "GUEST", "CAF\xc9", "\xff\xfe "), NWE_OK);
    // The old password has to match down to its trailing blank and its bytes that are not valid
    // UTF-8.
    EXPECT_EQ(change("FS1", "GUEST", "\xff\xfe ", "DEMO"), NWE_OK);
}

TEST_F(NetworkTest, ChangeRejectsMissingArgumentsAndBadHandles) {
    ASSERT_EQ(start(nwtest::kOneServer), NWE_OK);
    EXPECT_EQ(NWCHANGEOBJECTPASSWORD(1, nullptr, OT_USER, "DEMO", "NEW"), NWE_PARAM_INVALID);
    EXPECT_EQ(NWCHANGEOBJECTPASSWORD(1, "GUEST", OT_USER, nullptr, "NEW"), NWE_PARAM_INVALID);
    EXPECT_EQ(NWCHANGEOBJECTPASSWORD(1, "GUEST", OT_USER, "DEMO", nullptr), NWE_PARAM_INVALID);
    // The one attached server has handle 1, so 0 and 2 are its nearest neighbours on either side.
    EXPECT_EQ(NWCHANGEOBJECTPASSWORD(0, "GUEST", OT_USER, "DEMO", "NEW"), NWE_INVALID_CONNECTION);
    EXPECT_EQ(NWCHANGEOBJECTPASSWORD(2, "GUEST", OT_USER, "DEMO", "NEW"), NWE_INVALID_CONNECTION);
    EXPECT_EQ(change("FS1", "GUEST", "DEMO", "NEW"), NWE_OK) << "the password is still DEMO";
}

// Each server of the workstation answers by its own bindery.
TEST_F(NetworkTest, ChangeGoesToTheConnectionsServer) {
    ASSERT_EQ(start(R"(
[workstation]
home = "FS1"
login = "GUEST"
attachments = [{ server = "FS1" }, { server = "FS2" }]

[[servers]]
name = "FS1"
users = [{ name = "GUEST", hash = "@ONE@" }]

[[servers]]
name = "FS2"
users = [{ name = "GUEST", hash = "@TWO@", min_length = 8 }]
)"),
              NWE_OK);
    EXPECT_EQ(change("FS2", "GUEST", "ONE", "NEWPASS"), 0xFF);
    // NEWPASS has 7 bytes, one short of FS2's minimum of 8; FS1 sets no minimum and takes it in
    // the next call.
    EXPECT_EQ(change("FS2", "GUEST", "TWO", "NEWPASS"), 0xD8);
    EXPECT_EQ(change("FS1", "GUEST", "ONE", "NEWPASS"), 0x00);
    // TWO still holds, since neither the refusals nor the change on FS1 may touch FS2's user.
    // NEWPASS2 has the 8 bytes required.
    EXPECT_EQ(change("FS2", "GUEST", "TWO", "NEWPASS2"), 0x00);
}

}   // namespace
