// The workstation's connections: numbers, the login name, handle lookup,
// the in-use test, and a connection that drops after start-up.
#include <array>
#include <string>

#include "network_fixture.h"

namespace {

using nwtest::NetworkTest;

// Home FS1, then FS2 (in use), FS3 (present, not in use) and FS4, which
// drops once start-up has seen it in use. FS5 is described, not attached.
const char* const kWorkstation = R"(
[workstation]
home = "FS1"
login = "GUEST"
attachments = [
  { server = "FS2" },
  { server = "FS3", in_use = false },
  { server = "FS1" },
  { server = "FS4", drops_after_start = true },
]

[[servers]]
name = "FS1"
bindery = ["FS1", "FS2", "FS3", "FS4", "FS5"]
users = [{ name = "ADMIN", hash = "@X@" }, { name = "GUEST", hash = "@DEMO@" }]

[[servers]]
name = "FS2"
users = [{ name = "GUEST", hash = "@DEMO@" }]

[[servers]]
name = "FS3"

[[servers]]
name = "FS4"
users = [{ name = "GUEST", hash = "@DEMO@" }]

[[servers]]
name = "FS5"
)";

// FS1 stands third in the attachments but gets handle 1 as the home server. The others keep their
// order in the list: FS2 is 2, FS3 is 3, FS4 is 4.
TEST_F(NetworkTest, HomeIsHandleOneAndTheOthersFollowInOrder) {
    ASSERT_EQ(start(kWorkstation), NWE_OK);
    EXPECT_EQ(handle_of("FS1"), 1);
    EXPECT_EQ(handle_of("FS2"), 2);
    EXPECT_EQ(handle_of("fs3"), 3) << "names are looked up ignoring case";
    EXPECT_EQ(handle_of("FS4"), 4);
    // 77 is no handle of this workstation, so a failed lookup that wrote to the variable would
    // show.
    NWCONN_HANDLE handle = 77;
    // FS5 has a server table and a bindery entry but no attachment, and gets the same answer as a
    // name that appears nowhere.
    EXPECT_EQ(NWGETCONNECTIONHANDLE("FS5", 0, &handle, nullptr), NWE_SERVER_NOT_FOUND);
    EXPECT_EQ(NWGETCONNECTIONHANDLE("NOWHERE", 0, &handle, nullptr), NWE_SERVER_NOT_FOUND);
    EXPECT_EQ(handle, 77) << "a failed lookup leaves the handle alone";
    std::uint16_t reserved = 9;
    EXPECT_EQ(NWGETCONNECTIONHANDLE("FS2", 0, &handle, &reserved), NWE_OK);
    EXPECT_EQ(NWGETCONNECTIONHANDLE(nullptr, 0, &handle, nullptr), NWE_PARAM_INVALID);
    EXPECT_EQ(NWGETCONNECTIONHANDLE("FS2", 0, nullptr, nullptr), NWE_PARAM_INVALID);
}

TEST_F(NetworkTest, InUseOnlyForAnsweringAttachments) {
    ASSERT_EQ(start(kWorkstation), NWE_OK);
    struct Case {
        NWCONN_HANDLE handle;
        bool in_use;
    };
    // Handle 3 is attached but not in use; 0 and 5 lie just outside the range 1 to 4. Handle 4 is
    // left out because asking about it makes it drop.
    for (Case c :
         {Case{1, true}, Case{2, true}, Case{3, false}, Case{0, false}, Case{5, false}, Case{0xFFFF, false}}) {
        EXPECT_EQ(NWISIDINUSE(c.handle) != 0, c.in_use) << "handle " << c.handle;
    }
}

// The order of calls is the test: FS4 answers one successful in-use test and is gone afterwards.
// An extra NWISIDINUSE(4) before the expected success would use that answer up.
TEST_F(NetworkTest, DroppingConnectionIsGoneAfterStartUpSawIt) {
    ASSERT_EQ(start(kWorkstation), NWE_OK);
    // Start-up: the scan finds FS4, the lookup and the in-use test succeed.
    EXPECT_EQ(handle_of("FS4"), 4);
    EXPECT_NE(NWISIDINUSE(4), 0);
    // The change comes later: the workstation is no longer attached.
    NWCONN_HANDLE handle = 0;
    EXPECT_EQ(NWGETCONNECTIONHANDLE("FS4", 0, &handle, nullptr), NWE_SERVER_NOT_FOUND);
    EXPECT_EQ(NWISIDINUSE(4), 0);
    // A handle whose connection dropped gets its own code, not the NWE_INVALID_CONNECTION of a
    // handle that never existed.
    EXPECT_EQ(NWCHANGEOBJECTPASSWORD(4, "GUEST", OT_USER, "DEMO", "NEW"), NWE_CONN_DROPPED)
        << "a handle kept from before reaches no server";
    EXPECT_EQ(handle_of("FS2"), 2) << "other connections stay";
}

TEST_F(NetworkTest, ConnectionInformationFillsABlankBufferWithinItsSize) {
    ASSERT_EQ(start(kWorkstation), NWE_OK);
    NWCONN_NUM number = 0;
    // An ASSERT, because the number is an argument of the information call below.
    ASSERT_EQ(NWGETCONNECTIONNUMBER(1, &number), NWE_OK);
    NWCONN_NUM again = 0;
    NWGETCONNECTIONNUMBER(1, &again);
    EXPECT_EQ(again, number) << "the number is stable";

    // Both buffers are larger than the call may fill and hold blanks, so a write past the allowed
    // part shows as a changed blank.
    std::array<char, 64> name;
    name.fill(' ');
    std::array<std::uint8_t, 24> login_time;
    login_time.fill(' ');
    NWOBJ_TYPE type = 0;
    NWOBJ_ID id = 0;
    ASSERT_EQ(NWGETCONNECTIONINFORMATION(1, number, name.data(), &type, &id, login_time.data()), NWE_OK);
    EXPECT_EQ(std::string(name.data()), "GUEST") << "zero-terminated after the name";
    // GUEST and its NUL take 6 bytes, which leaves 58 of the 64 blank.
    EXPECT_EQ(std::string(name.begin() + 6, name.end()), std::string(58, ' ')) << "nothing written after the NUL";
    EXPECT_EQ(type, OT_USER);
    EXPECT_NE(id, 0u) << "GUEST is in the home bindery";
    // The login time takes 7 of the 24 bytes, so 17 blanks must remain.
    EXPECT_EQ(std::string(login_time.begin() + NW_LOGIN_TIME_LEN, login_time.end()), std::string(17, ' '));
    // An unwritten byte would still be a blank, 32, and fail the upper limit of 12.
    EXPECT_GE(login_time[1], 1);
    EXPECT_LE(login_time[1], 12) << "month";
}

// The longest login allowed: 47 bytes and the NUL fill the 48 of NW_MAX_OBJECT_NAME_LEN exactly.
TEST_F(NetworkTest, LongLoginNameStaysInsideTheBuffer) {
    std::string login(47, 'U');
    std::string text = nwtest::kOneServer;
    // 15 is the length of the text login = "GUEST" with its quotes. The replacement must cover all
    // of it, or the TOML breaks.
    text.replace(text.find("login = \"GUEST\""), 15, "login = \"" + login + "\"");
    ASSERT_EQ(start(text), NWE_OK);
    std::array<char, 64> name;
    name.fill('#');
    // The type, id and login time may be null when the caller wants only the name.
    ASSERT_EQ(NWGETCONNECTIONINFORMATION(1, 1, name.data(), nullptr, nullptr, nullptr), NWE_OK);
    EXPECT_EQ(std::string(name.data()), login);
    // 64 bytes less the 48 of a name leave 16 untouched marks.
    EXPECT_EQ(std::string(name.begin() + NW_MAX_OBJECT_NAME_LEN, name.end()), std::string(16, '#'));
}

TEST_F(NetworkTest, ConnectionCallsFailCleanlyOnBadInput) {
    ASSERT_EQ(start(kWorkstation), NWE_OK);
    std::array<char, NW_MAX_OBJECT_NAME_LEN> name;
    name.fill(' ');
    EXPECT_EQ(NWGETCONNECTIONNUMBER(1, nullptr), NWE_PARAM_INVALID);
    NWCONN_NUM number = 0;
    EXPECT_EQ(NWGETCONNECTIONNUMBER(9, &number), NWE_INVALID_CONNECTION);
    EXPECT_EQ(number, 0) << "the number stays 0 when the call fails";
    EXPECT_EQ(NWGETCONNECTIONINFORMATION(9, 1, name.data(), nullptr, nullptr, nullptr), NWE_INVALID_CONNECTION);
    // The handle is valid here and only the connection number 0 is wrong, which has its own code.
    EXPECT_EQ(NWGETCONNECTIONINFORMATION(1, 0, name.data(), nullptr, nullptr, nullptr), NWE_CONN_NUMBER_INVALID);
    // Handle 3 is FS3, attached with in_use = false: a known handle, so the answer is dropped and
    // not invalid.
    EXPECT_EQ(NWGETCONNECTIONINFORMATION(3, 3, name.data(), nullptr, nullptr, nullptr), NWE_CONN_DROPPED)
        << "an attachment not in use does not answer";
    // The buffer was filled once, so this one check covers all three failed information calls
    // above.
    EXPECT_EQ(std::string(name.begin(), name.end()), std::string(NW_MAX_OBJECT_NAME_LEN, ' '))
        << "failed calls leave the buffer as it was";
}

// There is no start() here on purpose. The test needs a requester without connections, so none may
// survive from an earlier test in the same process.
TEST_F(NetworkTest, NothingAnswersBeforeTheRequesterStarts) {
    NWCONN_NUM number = 0;
    NWCONN_HANDLE handle = 0;
    EXPECT_EQ(NWGETCONNECTIONNUMBER(1, &number), NWE_INVALID_CONNECTION);
    // A lookup by name reports a server not found, while the calls that take a handle report an
    // invalid connection.
    EXPECT_EQ(NWGETCONNECTIONHANDLE("FS1", 0, &handle, nullptr), NWE_SERVER_NOT_FOUND);
    EXPECT_EQ(NWISIDINUSE(1), 0);
    EXPECT_EQ(NWCHANGEOBJECTPASSWORD(1, "GUEST", OT_USER, "A", "B"), NWE_INVALID_CONNECTION);
}

}   // namespace
