// The bindery scan of a connection: order, patterns, types, the scan id and
// the end of the scan.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "network_fixture.h"
#include "text.h"

namespace {

using nwtest::NetworkTest;

// A home server whose bindery lists the given file servers.
std::string home_listing(const std::vector<std::string>& listed) {
    std::string bindery;
    for (const std::string& name : listed)
        bindery += (bindery.empty() ? "\"" : ", \"") + name + "\"";
    // GUEST stands before ADMIN, and the user scans below expect that order. Only FS1 gets a
    // [[servers]] table, whatever names are listed.
    return "[workstation]\nhome = \"FS1\"\nlogin = \"GUEST\"\nattachments = [{ server = \"FS1\" }]\n"
           "[[servers]]\nname = \"FS1\"\nbindery = [" +
           bindery +
           "]\nusers = [{ name = \"GUEST\", hash = \"@DEMO@\" }, { name = \"ADMIN\", hash = \"@DEMO@\" }]\n";
}

// codes has one element for each call, names and types only one for each call that succeeded, so
// an index means the same call in all three only up to the first failure.
struct Scan {
    std::vector<std::string> names;
    std::vector<NWOBJ_TYPE> types;
    std::vector<NWCCODE> codes;
};

// Makes calls scan calls the way the program does: one name buffer of
// blanks for all of them, the scan id handed back unchanged.
Scan scan(int calls, const char* pattern = "*", NWOBJ_TYPE type = OT_FILE_SERVER) {
    Scan s;
    NWOBJ_ID scan_id = 0xFFFFFFFF;
    std::array<char, NW_MAX_OBJECT_NAME_LEN> name;
    name.fill(' ');
    for (int i = 0; i < calls; ++i) {
        NWOBJ_TYPE found_type = 0;
        std::uint8_t props = 0, flags = 0, security = 0;
        NWCCODE code =
            NWSCANOBJECT(1, pattern, type, &scan_id, name.data(), &found_type, &props, &flags, &security);
        s.codes.push_back(code);
        // No break here: calls past the end are still made and their codes kept, so a test can see
        // that the end stays the end.
        if (code != NWE_OK) continue;
        // The blanks hold no terminator, so the length is bounded by the buffer's size: an
        // unterminated name would show up as trailing blanks, not as a read past the array.
        s.names.emplace_back(name.data(), strnlen(name.data(), name.size()));
        s.types.push_back(found_type);
    }
    return s;
}

TEST_F(NetworkTest, ScanReturnsFileServersInBinderyOrderThenFails) {
    // GHOST and FS3 have no [[servers]] table, so finding them shows that the scan goes by the
    // bindery list.
    ASSERT_EQ(start(home_listing({"FS1", "GHOST", "FS3"})), NWE_OK);
    Scan s = scan(8);
    EXPECT_EQ(s.names, (std::vector<std::string>{"FS1", "GHOST", "FS3"}));
    std::vector<NWCCODE> expected{0, 0, 0};
    expected.resize(8, NWE_NO_MORE_ENTRIES);
    EXPECT_EQ(s.codes, expected) << "every call after the end fails the same way";
}

TEST_F(NetworkTest, ScanOfElevenGivesTheFirstEightInOrder) {
    std::vector<std::string> listed;
    for (int i = 1; i <= 11; ++i)
        listed.push_back("SERVER" + std::to_string(i));
    ASSERT_EQ(start(home_listing(listed)), NWE_OK);
    Scan s = scan(8);
    EXPECT_EQ(s.names, std::vector<std::string>(listed.begin(), listed.begin() + 8));
    // scan() begins with a new id, so this one does not carry on at the ninth name: twelve calls
    // give the eleven names and one failure.
    EXPECT_EQ(scan(12).names, listed) << "a longer scan goes on to the end";
}

TEST_F(NetworkTest, ScanKeepsAllOfAFortySevenByteName) {
    // 47 bytes and the terminator fill NW_MAX_OBJECT_NAME_LEN, which is 48; FS1 after it shows
    // that the scan gets past such a name.
    std::string name(47, 'N');
    ASSERT_EQ(start(home_listing({name, "FS1"})), NWE_OK);
    EXPECT_EQ(scan(2).names, (std::vector<std::string>{name, "FS1"}));
}

TEST_F(NetworkTest, ScanWritesNoMoreThanTheNameBuffer) {
    std::string name(47, 'N');
    ASSERT_EQ(start(home_listing({name})), NWE_OK);
    // Sixteen bytes longer than the library may fill, so a write just past the limit lands in
    // memory the test owns and can look at.
    std::array<char, 64> buffer;
    buffer.fill('#');
    NWOBJ_ID scan_id = 0xFFFFFFFF;
    ASSERT_EQ(NWSCANOBJECT(1, "*", OT_FILE_SERVER, &scan_id, buffer.data(), nullptr, nullptr, nullptr, nullptr),
              NWE_OK);
    // This checks the terminator too: without it the # filling would follow the name.
    EXPECT_EQ(std::string(buffer.data()), name);
    EXPECT_EQ(std::string(buffer.begin() + NW_MAX_OBJECT_NAME_LEN, buffer.end()), std::string(16, '#'));
}

struct PatternCase {
    const char* pattern;
    NWOBJ_TYPE type;
    std::vector<std::string> found;
};

class ScanPatterns : public NetworkTest, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(ScanPatterns, MatchIgnoringCase) {
    ASSERT_EQ(start(home_listing({"FS1", "FS2", "ARCHIVE", "FS10"})), NWE_OK);
    // Ten calls are more than the six objects there are, so the scan reaches its end and a surplus
    // find would show.
    EXPECT_EQ(scan(10, GetParam().pattern, GetParam().type).names, GetParam().found);
}

// "FS?" leaves out FS10 because ? takes exactly one character. OT_WILD gives the file servers
// first, then the users.
INSTANTIATE_TEST_SUITE_P(
    Patterns, ScanPatterns,
    ::testing::Values(PatternCase{"FS?", OT_FILE_SERVER, {"FS1", "FS2"}},
                      PatternCase{"fs*", OT_FILE_SERVER, {"FS1", "FS2", "FS10"}},
                      PatternCase{"*1*", OT_FILE_SERVER, {"FS1", "FS10"}},
                      PatternCase{"ARCHIVE", OT_FILE_SERVER, {"ARCHIVE"}},
                      PatternCase{"NONE*", OT_FILE_SERVER, {}}, PatternCase{"*", OT_USER, {"GUEST", "ADMIN"}},
                      PatternCase{"*", OT_WILD, {"FS1", "FS2", "ARCHIVE", "FS10", "GUEST", "ADMIN"}},
                      PatternCase{"*", 0x0300, {}}));

TEST_F(NetworkTest, ScanReportsTheObjectsType) {
    ASSERT_EQ(start(home_listing({"FS1"})), NWE_OK);
    EXPECT_EQ(scan(3, "*", OT_WILD).types, (std::vector<NWOBJ_TYPE>{OT_FILE_SERVER, OT_USER, OT_USER}));
}

TEST_F(NetworkTest, ScanRejectsMissingArgumentsAndBadHandles) {
    ASSERT_EQ(start(home_listing({"FS1"})), NWE_OK);
    NWOBJ_ID scan_id = 0xFFFFFFFF;
    char name[NW_MAX_OBJECT_NAME_LEN];
    EXPECT_EQ(NWSCANOBJECT(1, nullptr, OT_FILE_SERVER, &scan_id, name, nullptr, nullptr, nullptr, nullptr),
              NWE_PARAM_INVALID);
    EXPECT_EQ(NWSCANOBJECT(1, "*", OT_FILE_SERVER, nullptr, name, nullptr, nullptr, nullptr, nullptr),
              NWE_PARAM_INVALID);
    // The home server has handle 1 and is the only attachment, so these name no connection; the
    // other arguments are valid, which leaves the handle as the only cause.
    for (NWCONN_HANDLE bad : {0, 2, 0xFFFF}) {
        EXPECT_EQ(NWSCANOBJECT(bad, "*", OT_FILE_SERVER, &scan_id, name, nullptr, nullptr, nullptr, nullptr),
                  NWE_INVALID_CONNECTION)
            << "handle " << bad;
    }
    EXPECT_EQ(scan_id, 0xFFFFFFFFu) << "a failed call leaves the scan id alone";
    EXPECT_EQ(NWSCANOBJECT(1, "*", OT_FILE_SERVER, &scan_id, nullptr, nullptr, nullptr, nullptr, nullptr), NWE_OK)
        << "out-arguments may be null";
}

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

class Wildcards : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Wildcards, Match) {
    EXPECT_EQ(nwcalls::wildcard_match(GetParam().pattern, GetParam().name), GetParam().matches)
        << "pattern \"" << GetParam().pattern << "\", name \"" << GetParam().name << "\"";
}

// "*AB" on "AAB" needs a second try: if the star takes nothing, B meets the second A, so the star
// has to take one character. "*?*?" needs at least two characters, and "FS1" must cover the whole
// name, so FS10 fails. Case is ignored above 0x7F as well: \xe9 matches \xc9.
INSTANTIATE_TEST_SUITE_P(Patterns, Wildcards,
                         ::testing::Values(MatchCase{"*", "", true}, MatchCase{"", "", true},
                                           MatchCase{"", "A", false}, MatchCase{"?", "", false},
                                           MatchCase{"A*B*C", "AXXBYYC", true},
                                           MatchCase{"A*B*C", "AXXBYY", false}, MatchCase{"*AB", "AAB", true},
                                           MatchCase{"**", "X", true}, MatchCase{"a?c", "ABC", true},
                                           MatchCase{"\xe9t\xe9", "\xc9T\xc9", true},
                                           MatchCase{"*?*?", "A", false}, MatchCase{"FS1", "FS10", false}));

TEST(Wildcards, AreFoundInNames) {
    EXPECT_TRUE(nwcalls::has_wildcard("AL*"));
    EXPECT_TRUE(nwcalls::has_wildcard("?"));
    EXPECT_FALSE(nwcalls::has_wildcard("ALICE(1)"));
}

}   // namespace
