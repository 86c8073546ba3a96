// Starting the requester: descriptions it must refuse, and the demo copy.
#include <filesystem>
#include <string>
#include <vector>

#include "network_fixture.h"

namespace {

using nwtest::NetworkTest;

// A null text means that text_of() builds the description from the row's name. An empty text is
// not null: it is the description of the row "Empty" and is written as it stands.
struct BadDescription {
    const char* name;
    const char* text;
    const char* reason;   // a part of the line on standard error
};

// Builds a one-server description around the given pieces.
std::string one_server(const std::string& workstation_extra, const std::string& server_extra,
                       const std::string& user = R"({ name = "GUEST", hash = "@DEMO@" })") {
    // workstation_extra is placed while [workstation] is the open table and server_extra while
    // [[servers]] is. The users are an inline array for that reason: after a [[servers.users]]
    // header, server_extra would fall into the user's table. The user argument may hold several
    // tables separated by commas.
    return "[workstation]\nhome = \"FS1\"\nlogin = \"GUEST\"\nattachments = [{ server = \"FS1\" }]\n" +
           workstation_extra + "\n[[servers]]\nname = \"FS1\"\nbindery = [\"FS1\"]\nusers = [" + user + "]\n" +
           server_extra + "\n";
}

// One byte more than the 47 that a name may have.
const std::string kLong48(48, 'L');

// Positions in the reasons count from 1, so servers[2] is the second server. The duplicate server
// is "fs1" beside "FS1", which pins that server names are compared without regard to case. A row
// with a null text needs a branch of the same name in text_of().
const BadDescription kBadDescriptions[] = {
    {"Empty", "", "workstation: missing"},
    {"NotToml", "this is [not toml", "not valid TOML"},
    {"BinaryBytes", "\x01\x02\xff\xfe[[[", "not valid TOML"},
    {"NoHome", "[workstation]\nlogin = \"GUEST\"\nattachments = []\n", "workstation.home: missing"},
    {"HomeNotAString", "[workstation]\nhome = 1\nlogin = \"G\"\nattachments = []\n",
     "workstation.home: must be a string"},
    {"WorkstationNotATable", "workstation = 3\n", "workstation: must be a table"},
    {"NoServers", "[workstation]\nhome = \"FS1\"\nlogin = \"G\"\nattachments = [{ server = \"FS1\" }]\n",
     "servers: missing"},
    {"UnknownHome",
     "[workstation]\nhome = \"FS9\"\nlogin = \"G\"\nattachments = [{ server = \"FS1\" }]\n"
     "[[servers]]\nname = \"FS1\"\n",
     "workstation.home: no server \"FS9\""},
    {"HomeNotAttached",
     "[workstation]\nhome = \"FS1\"\nlogin = \"G\"\nattachments = [{ server = \"FS2\" }]\n"
     "[[servers]]\nname = \"FS1\"\n[[servers]]\nname = \"FS2\"\n",
     "is not attached"},
    {"HomeNotInUse",
     "[workstation]\nhome = \"FS1\"\nlogin = \"G\"\nattachments = [{ server = \"FS1\", in_use = false }]\n"
     "[[servers]]\nname = \"FS1\"\n",
     "must stay in use"},
    {"AttachedToUnknownServer",
     "[workstation]\nhome = \"FS1\"\nlogin = \"G\"\nattachments = [{ server = \"FS1\" }, { server = \"FS7\" }]\n"
     "[[servers]]\nname = \"FS1\"\n",
     "workstation.attachments[2].server: no server \"FS7\""},
    {"DuplicateServer",
     "[workstation]\nhome = \"FS1\"\nlogin = \"G\"\nattachments = [{ server = \"FS1\" }]\n"
     "[[servers]]\nname = \"FS1\"\n[[servers]]\nname = \"fs1\"\n",
     "servers[2].name: duplicate server"},
    {"DuplicateAttachment",
     "[workstation]\nhome = \"FS1\"\nlogin = \"G\"\nattachments = [{ server = \"FS1\" }, { server = \"FS1\" }]\n"
     "[[servers]]\nname = \"FS1\"\n",
     "duplicate server"},
    {"DuplicateUser", nullptr, "servers[1].users[2]: duplicate user"},
    {"LongServerName", nullptr, "longer than 47 bytes"},
    {"LongLogin", nullptr, "workstation.login: longer than 47 bytes"},
    {"LongBinderyName", nullptr, "servers[1].bindery[2]: longer than 47 bytes"},
    {"EmptyLogin", nullptr, "workstation.login: must not be empty"},
    {"NulInName", nullptr, "holds a NUL"},
    {"MalformedHash", nullptr, "servers[1].users[1].hash: not a crypt(3) hash"},
    {"TruncatedHash", nullptr, "servers[1].users[1].hash: not a crypt(3) hash"},
    {"PasswordInTheClear", nullptr, "servers[1].users[1].hash: not a crypt(3) hash"},
    {"MalformedPreviousHash", nullptr, "servers[1].users[1].previous: not a crypt(3) hash"},
    {"TooManyBinderyNames", nullptr, "servers[1].bindery: more than 1024 entries"},
    {"CostlyBcryptHash", nullptr, "servers[1].users[1].hash: a hash setting costlier"},
    {"CostlyShaRounds", nullptr, "servers[1].users[1].hash: a hash setting costlier"},
    {"MinLengthWrongType", nullptr, "servers[1].users[1].min_length: must be an integer"},
    {"NegativeMinLength", nullptr, "servers[1].users[1].min_length: must be from 0"},
    {"AnswerTooLarge", nullptr, "servers[1].answer: must be from 0 to 65535"},
    {"LockedNotABool", nullptr, "servers[1].bindery_locked: must be true or false"},
    {"UnknownKey", nullptr, "servers[1].users[1].min_lenght: unknown key"},
    {"UnknownKind", nullptr, "servers[1].kind: must be"},
    {"UsersNotTables", nullptr, "servers[1].users: must be an array of tables"},
};

// The cases whose text is built from the one-server description.
std::string text_of(const BadDescription& c) {
    using namespace std::string_literals;
    // Copied into a std::string so that the comparisons below look at the characters and not at
    // the pointers.
    std::string name = c.name;
    if (c.text != nullptr) return c.text;
    const std::string guest = R"({ name = "GUEST", hash = "@DEMO@" })";
    // The second user differs from the first in case alone, so the names must be compared without
    // regard to case for this to be refused.
    if (name == "DuplicateUser") return one_server("", "", guest + ", " + R"({ name = "guest", hash = "@X@" })");
    // The long name stands in all three places, so home, attachment and server agree and the
    // length is the only thing wrong.
    if (name == "LongServerName") {
        return "[workstation]\nhome = \"" + kLong48 + "\"\nlogin = \"G\"\nattachments = [{ server = \"" + kLong48 +
               "\" }]\n[[servers]]\nname = \"" + kLong48 + "\"\n";
    }
    if (name == "LongLogin") {
        std::string t = one_server("", "");
        // The first quoted "GUEST" is the login, because [workstation] comes before the users; the
        // user's own name stays as it is. The 7 replaced characters are five letters and two
        // quotes.
        return t.replace(t.find("\"GUEST\""), 7, "\"" + kLong48 + "\"");
    }
    if (name == "LongBinderyName") {
        std::string t = one_server("", "");
        // The 7 characters are the whole bindery list. The attachments cannot match, since their
        // bracket is followed by a brace. The long name becomes the second entry, hence bindery[2]
        // in the expected reason.
        return t.replace(t.find("[\"FS1\"]"), 7, "[\"FS1\", \"" + kLong48 + "\"]");
    }
    if (name == "EmptyLogin") {
        std::string t = one_server("", "");
        return t.replace(t.find("\"GUEST\""), 7, "\"\"");
    }
    // In a raw string the escape reaches the TOML text as six plain characters, so the NUL first
    // appears when the parser decodes the name.
    if (name == "NulInName") return one_server("", "", R"({ name = "GU\u0000EST", hash = "@DEMO@" })");
    if (name == "MalformedHash") return one_server("", "", R"({ name = "GUEST", hash = "$y$nonsense" })");
    if (name == "TruncatedHash") {
        std::string hash = nwtest::hash_of("DEMO");
        // The hash keeps its genuine prefix and salt and loses 5 characters at the end, so looking
        // at the prefix alone would not be enough to refuse it.
        return one_server("", "", "{ name = \"GUEST\", hash = \"" + hash.substr(0, hash.size() - 5) + "\" }");
    }
    if (name == "PasswordInTheClear") return one_server("", "", R"({ name = "GUEST", hash = "DEMO" })");
    if (name == "MalformedPreviousHash") {
        return one_server("", "", R"({ name = "GUEST", hash = "@DEMO@", history = 2, previous = ["$1$x"] })");
    }
    if (name == "MinLengthWrongType")
        return one_server("", "", R"({ name = "GUEST", hash = "@D@", min_length = "8" })");
    if (name == "NegativeMinLength")
        return one_server("", "", R"({ name = "GUEST", hash = "@D@", min_length = -1 })");
    // 0x10000 is 65536, one more than the largest answer allowed.
    if (name == "AnswerTooLarge") return one_server("", "answer = 0x10000");
    if (name == "LockedNotABool") return one_server("", "bindery_locked = \"yes\"");
    if (name == "UnknownKey") return one_server("", "", R"({ name = "GUEST", hash = "@D@", min_lenght = 8 })");
    if (name == "TooManyBinderyNames") {
        std::string names;
        // With FS1 in front, the 1025 generated names make 1026 entries, over the limit of 1024.
        for (int i = 0; i < 1025; ++i)
            names += ", \"S" + std::to_string(i) + "\"";
        std::string t = one_server("", "");
        return t.replace(t.find("[\"FS1\"]"), 7, "[\"FS1\"" + names + "]");
    }
    // Well-formed hashes whose settings would make every check take days.
    if (name == "CostlyBcryptHash")
        return one_server("", "", "{ name = \"GUEST\", hash = \"$2b$31$" + std::string(53, 'a') + "\" }");
    // The 86 characters are the full length of a SHA-512 crypt digest, as the 53 above are of a
    // bcrypt salt and digest. With a shorter filler the hash could be refused for its form, and
    // the cost limit would go untested.
    if (name == "CostlyShaRounds")
        return one_server(
            "", "", "{ name = \"GUEST\", hash = \"$6$rounds=999999999$saltsalt$" + std::string(86, 'a') + "\" }");
    if (name == "UnknownKind") return one_server("", "kind = \"novell\"");
    if (name == "UsersNotTables") {
        std::string t = one_server("", "");
        std::size_t at = t.find("users = [");
        // Everything from the users onwards is cut off and replaced. An array of strings is valid
        // TOML, so the refusal has to come from the check of the entry's type.
        return t.substr(0, at) + "users = [\"GUEST\"]\n";
    }
    // A row with neither a text nor a branch ends up here. The empty description is refused with
    // "workstation: missing", so the row fails on its reason instead of passing unnoticed.
    return "";
}

class BadDescriptions : public NetworkTest, public ::testing::WithParamInterface<BadDescription> {};

TEST_P(BadDescriptions, RequesterDoesNotStartAndSaysWhy) {
    // The file is only written here; the start is a separate call, so that the capture surrounds
    // it alone.
    write_description(text_of(GetParam()));
    ::testing::internal::CaptureStderr();
    NWCCODE code = NWCALLSINIT(nullptr, nullptr);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, NWE_REQUESTER_FAILURE);
    EXPECT_NE(said.find(m_config), std::string::npos) << "stderr: " << said;
    EXPECT_NE(said.find(GetParam().reason), std::string::npos)
        << "expected \"" << GetParam().reason << "\" in stderr: " << said;
    // The first newline must also be the last character. With nothing printed both sides would be
    // npos and agree, so it is the two searches above that require a message at all.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line expected: " << said;
    // Nothing is left connected.
    NWCONN_HANDLE handle = 0;
    // Handle and connection ID 1 are what the first attachment gets from a successful start, so
    // these calls would notice one left behind.
    EXPECT_NE(NWGETCONNECTIONHANDLE("FS1", 0, &handle, nullptr), NWE_OK);
    EXPECT_EQ(NWISIDINUSE(1), 0);
}

INSTANTIATE_TEST_SUITE_P(Descriptions, BadDescriptions, ::testing::ValuesIn(kBadDescriptions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetworkTest, MissingFileIsReportedByName) {
    ::testing::internal::CaptureStderr();
    // No description has been written at this point, so m_config names a file that does not exist.
    EXPECT_EQ(NWCALLSINIT(nullptr, nullptr), NWE_REQUESTER_FAILURE);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(m_config + ": cannot open"), std::string::npos) << said;
}

// This is the accepted side of the limit that kLong48 crosses, for a server name and a login at
// once. The server has no users and no bindery list, and the start must accept that too.
TEST_F(NetworkTest, NamesOfFortySevenBytesAreAccepted) {
    std::string name(47, 'S');
    std::string text = "[workstation]\nhome = \"" + name + "\"\nlogin = \"" + std::string(47, 'U') +
                       "\"\nattachments = [{ server = \"" + name + "\" }]\n[[servers]]\nname = \"" + name + "\"\n";
    EXPECT_EQ(start(text), NWE_OK);
}

TEST_F(NetworkTest, SecondInitReadsTheDescriptionAgain) {
    ASSERT_EQ(start(nwtest::kOneServer), NWE_OK);
    EXPECT_NE(handle_of("FS1"), 0);
    std::string renamed = nwtest::kOneServer;
    // The name is replaced in the home, the attachment and the server alike, or the description
    // would contradict itself. The search begins anew each time and ends because "FSX" no longer
    // contains "FS1".
    for (std::size_t at; (at = renamed.find("FS1")) != std::string::npos;)
        renamed.replace(at, 3, "FSX");
    ASSERT_EQ(start(renamed), NWE_OK);
    EXPECT_EQ(handle_of("FS1"), 0);
    // Handle 1 again, not 2: the second start counts from the beginning and does not add to the
    // first one's connections.
    EXPECT_EQ(handle_of("FSX"), 1);
}

TEST_F(NetworkTest, FailedSecondInitLeavesNoConnections) {
    ASSERT_EQ(start(nwtest::kOneServer), NWE_OK);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(start("not toml ["), NWE_REQUESTER_FAILURE);
    ::testing::internal::GetCapturedStderr();
    // The connections of the earlier, good start must be gone as well; a failed start does not
    // fall back on them.
    EXPECT_EQ(handle_of("FS1"), 0);
    EXPECT_EQ(NWISIDINUSE(1), 0);
}

class DemoNetwork : public NetworkTest {
protected:
    void SetUp() override {
        // The base set-up runs first, so that the variable cleared next stays cleared and the
        // search can get as far as the demo network.
        NetworkTest::SetUp();
        ::unsetenv("NWCALLS_CONFIG");
        m_copy = m_dir + "/state/kelvora-lite/network.toml";
    }
    // Where the demo copy is expected. The set-up only works out the path; the file appears with
    // the first successful start.
    std::string m_copy;
};

TEST_F(DemoNetwork, FirstUseCopiesItPrivately) {
    ASSERT_EQ(NWCALLSINIT(nullptr, nullptr), NWE_OK);
    // The modes are compared in full, so a single extra bit for group or others fails the test, in
    // the file or in its folder.
    EXPECT_EQ(nwtest::mode_of(m_copy), 0600u);
    EXPECT_EQ(nwtest::mode_of(m_dir + "/state/kelvora-lite"), 0700u);
    EXPECT_NE(kelvora_test::read_text(m_copy).find("KELVORA_FS1"), std::string::npos);
    EXPECT_EQ(handle_of("KELVORA_FS1"), 1);
}

TEST_F(DemoNetwork, LaterUsesReadTheCopy) {
    ASSERT_EQ(NWCALLSINIT(nullptr, nullptr), NWE_OK);
    ASSERT_EQ(change("KELVORA_FS1", "GUEST", "DEMO", "NEWPASS"), NWE_OK);
    ASSERT_EQ(NWCALLSINIT(nullptr, nullptr), NWE_OK);
    // DEMO was replaced before the second start. It would work again if that start had written a
    // new copy over the changed one.
    EXPECT_EQ(change("KELVORA_FS1", "GUEST", "DEMO", "OTHER"), 0xFF) << "the copy was made anew";
    EXPECT_EQ(change("KELVORA_FS1", "GUEST", "NEWPASS", "DEMO"), NWE_OK);
    // Storing a change must keep the file private too, not just the first copying.
    EXPECT_EQ(nwtest::mode_of(m_copy), 0600u);
}

TEST_F(DemoNetwork, WithoutStateHomeItGoesUnderHome) {
    ::unsetenv("XDG_STATE_HOME");
    // The value is copied because the pointer from getenv may no longer be valid once setenv has
    // changed the variable. HOME is put back straight after the start, before the checks.
    std::string saved_home = ::getenv("HOME") != nullptr ? ::getenv("HOME") : "";
    ::setenv("HOME", m_dir.c_str(), 1);
    NWCCODE code = NWCALLSINIT(nullptr, nullptr);
    ::setenv("HOME", saved_home.c_str(), 1);
    EXPECT_EQ(code, NWE_OK);
    EXPECT_EQ(nwtest::mode_of(m_dir + "/.local/state/kelvora-lite/network.toml"), 0600u);
}

// The demo network gives a newcomer a success and a refusal for one change.
TEST_F(DemoNetwork, ShortPasswordIsRefusedOnlyWhereTheRulesSaySo) {
    ASSERT_EQ(NWCALLSINIT(nullptr, nullptr), NWE_OK);
    // NEW has 3 bytes. The three servers get the same request, and FS2 alone answers 0xD8, the
    // code for a password that is too short.
    EXPECT_EQ(change("KELVORA_FS1", "GUEST", "DEMO", "NEW"), NWE_OK);
    EXPECT_EQ(change("KELVORA_FS2", "GUEST", "DEMO", "NEW"), 0xD8);
    EXPECT_EQ(change("KELVORA_FS3", "GUEST", "DEMO", "NEW"), NWE_OK);
}

}   // namespace

namespace {

struct PlantedCase {
    const char* name;
    // A plain function pointer, so a lambda given here can capture nothing; the path comes in as
    // the argument.
    void (*plant)(const std::string& copy);   // what is in the demo copy's place before the start
    const char* reason;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PlantedCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const PlantedCase& c, std::ostream* os) {
    *os << c.name;
}

class PlantedDemoCopy : public DemoNetwork, public ::testing::WithParamInterface<PlantedCase> {};

// Whatever is in the demo copy's place must be a file of the user's alone;
// anything else is refused at once (a FIFO must not hang the start).
TEST_P(PlantedDemoCopy, IsRefusedWithTheReason) {
    // The folder is made as a start requires it, with mode 0700 set explicitly because
    // create_directories follows the umask. The refusal can then only be about what is planted
    // inside.
    std::string dir = m_copy.substr(0, m_copy.rfind('/'));
    std::filesystem::create_directories(dir);
    ::chmod(dir.c_str(), 0700);
    GetParam().plant(m_copy);
    ::testing::internal::CaptureStderr();
    NWCCODE code = NWCALLSINIT(nullptr, nullptr);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, NWE_REQUESTER_FAILURE);
    EXPECT_NE(said.find(GetParam().reason), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Plants, PlantedDemoCopy,
    ::testing::Values(
        PlantedCase{"Fifo", [](const std::string& copy) { ::mkfifo(copy.c_str(), 0600); }, "not a regular file"},
        PlantedCase{"WritableByOthers",
                    [](const std::string& copy) {
                        // The stream is a temporary and closes at the end of this statement, so
                        // the file exists before its mode is changed. The chmod is needed because
                        // a usual umask would withhold the write permission from others.
                        std::ofstream(copy) << "# someone else's\n";
                        ::chmod(copy.c_str(), 0666);
                    },
                    "alone"},
        PlantedCase{"LinkElsewhere",
                    [](const std::string& copy) { EXPECT_EQ(::symlink("/etc/hostname", copy.c_str()), 0); },
                    "symbolic link"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DemoNetwork, SharedStateFolderIsRefused) {
    std::string dir = m_copy.substr(0, m_copy.rfind('/'));
    // The folder is left empty: the start must refuse it even when there is no copy in it yet.
    std::filesystem::create_directories(dir);
    ::chmod(dir.c_str(), 0777);
    EXPECT_EQ(NWCALLSINIT(nullptr, nullptr), NWE_REQUESTER_FAILURE);
}

// The check looks at the demo copy as a start opens it: a state folder
// others may write to, around a copy made earlier, fails both alike.
TEST_F(DemoNetwork, CheckRefusesTheStateFolderAStartRefuses) {
    ASSERT_EQ(NWCALLSINIT(nullptr, nullptr), NWE_OK) << "the copy is made";
    const std::string dir = m_copy.substr(0, m_copy.rfind('/'));
    // 0770 leaves out others and still lets the group write, so a check of the bits for others
    // alone would not pass this test.
    for (unsigned mode : {0777u, 0770u}) {
        SCOPED_TRACE(::testing::Message() << "mode " << std::oct << mode);
        ::chmod(dir.c_str(), mode);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(NWCALLSINIT(nullptr, nullptr), NWE_REQUESTER_FAILURE);
        std::string said = ::testing::internal::GetCapturedStderr();
        // An assertion that ends the test, because the next line cuts the message at positions
        // that exist only if the text was found.
        ASSERT_NE(said.find("not a folder of this user's alone"), std::string::npos) << said;
        // The part from the folder's path to the end of the line, without whatever the start
        // prints before it, so that the two reports can be compared word for word.
        const std::string reason = said.substr(said.find(dir), said.find('\n') - said.find(dir));
        std::vector<std::string> lines;
        // The vector travels through the untyped pointer, since the callback can capture nothing.
        // push_back makes a std::string of each line, so the text need not outlive the call.
        EXPECT_EQ(NWCHECKNETWORK([](const char* text,
                                    void* out) { static_cast<std::vector<std::string>*>(out)->push_back(text); },
                                 &lines),
                  NWE_REQUESTER_FAILURE);
        // Comparing the whole vector also requires that this is the only line: the check stops at
        // the description and reports nothing about servers.
        EXPECT_EQ(lines, std::vector<std::string>{"description: cannot be used: " + reason});
    }
}

TEST_F(NetworkTest, DescriptionThatIsNotAFileIsRefused) {
    // The mode is private and the FIFO sits where the description is looked for, so only the kind
    // of file can be the reason. Opening it for reading in the ordinary way would wait for a
    // writer.
    ASSERT_EQ(::mkfifo(m_config.c_str(), 0600), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(NWCALLSINIT(nullptr, nullptr), NWE_REQUESTER_FAILURE);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("not a regular file"), std::string::npos);
}

}   // namespace
