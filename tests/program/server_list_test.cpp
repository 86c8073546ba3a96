// The user's name and the server list, as start-up leaves them, for a table
// of networks; and what reached the library on the way.
#include <gtest/gtest.h>

#include "app/state.h"
#include "network_builder.h"
#include "program_fixture.h"

namespace {

// A case pairs a network with what a run on it should show. rows can be shorter than entries, as
// the list holds just the attached servers while the table keeps the names of the others too.
struct ListCase {
    const char* name;
    NetworkSpec network;
    std::string label;                  // UserNameLabel's text
    std::vector<std::string> rows;      // ServerList's rows, all selected
    std::vector<std::string> entries;   // ServerTable's names, entries 1 to 8
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside ListCase; a failure
// then prints the case's name and not the struct's bytes.
void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

// Index 1 is FS2: the case expects it to keep its place in the table and to drop out of the rows.
NetworkSpec attached_first_and_third() {
    NetworkSpec n = SimpleNetwork({"FS1", "FS2", "FS3"});
    n.attachments[1].in_use = false;
    return n;
}

// Three more than the table takes, so FS9, FS10 and FS11 should turn up neither in the rows nor in
// the entries.
NetworkSpec eleven_listed() {
    std::vector<std::string> names;
    for (int i = 1; i <= 11; ++i)
        names.push_back("FS" + std::to_string(i));
    return SimpleNetwork(names);
}

// HOME's bindery names two servers, and HOME itself is not one of them. Both names fill table
// entries, yet no row appears.
NetworkSpec none_attached() {
    NetworkSpec n = SimpleNetwork({"HOME"});
    n.servers[0].bindery = {"ELSEWHERE", "FARAWAY"};
    return n;
}

// 47 characters is the longest name accepted: the NameTooLong case below has 48 and is refused.
NetworkSpec long_name() {
    NetworkSpec n = SimpleNetwork({"HOME", std::string(47, 'L')});
    return n;
}

NetworkSpec nobody_logged_in() {
    NetworkSpec n = SimpleNetwork({"FS1"});
    n.login.clear();
    return n;
}

// Two blanks before the name and three after it, so that trimming is checked at both ends.
NetworkSpec padded_login() {
    NetworkSpec n = SimpleNetwork({"FS1"});
    n.login = "  GUEST   ";
    return n;
}

// The middle name is listed in the bindery but has no server behind it. It still takes an entry,
// so rows and entries stop matching by position: FS3 is the second row but the third entry.
NetworkSpec unknown_and_unattached_between() {
    NetworkSpec n = SimpleNetwork({"FS1", "FS3"});
    n.servers[0].bindery = {"FS1", "NOT_DESCRIBED", "FS3"};
    return n;
}

// Fills up with empty names to kServerCount, because the script notes every entry of ServerTable
// and the vectors are compared whole; a name left in an unused entry would show as a difference.
std::vector<std::string> entries(std::initializer_list<std::string> names) {
    std::vector<std::string> e(names);
    e.resize(kServerCount);
    return e;
}

class ServerListCases : public ::testing::TestWithParam<ListCase> {};

TEST_P(ServerListCases, LabelRowsAndEntries) {
    const ListCase& c = GetParam();
    TempDir dir;
    // The step only takes notes, and the expectations compare them once the run is over. dir is
    // declared first so that the files of the description outlast the run.
    RunResult run = RunProgram(c.network.write(dir), {[](Script& s) {
                                   s.note("label", s.text(UserNameLabel));
                                   for (const std::string& row : s.list_rows())
                                       s.note("row", row);
                                   // Starting from true makes an empty list count as all selected,
                                   // which NoneAttached relies on for its "yes".
                                   bool all = true;
                                   for (bool selected : s.list_selection())
                                       all = all && selected;
                                   s.note("all selected", all ? "yes" : "no");
                                   for (const ServerEntry& e : ServerTable)
                                       s.note("entry", e.name);
                                   s.note("scans", std::to_string(s.calls("NWSCANOBJECT").size()));
                                   s.key(VK_ESCAPE);
                               }});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("label"), c.label);
    EXPECT_EQ(run.all("row"), c.rows);
    EXPECT_EQ(run.all("entry"), c.entries);
    EXPECT_EQ(run.first("all selected"), "yes");
    // Eight scans in every case, whether the bindery lists one server or eleven: the number
    // follows the size of the table and not the length of the list.
    EXPECT_EQ(run.first("scans"), "8");
    EXPECT_EQ(run.exit_status, 0);
}

// The last argument turns each case's name into part of the test's name, so names must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Networks, ServerListCases,
    ::testing::Values(ListCase{"FirstAndThirdAttached",
                               attached_first_and_third(),
                               "GUEST",
                               {"FS1", "FS3"},
                               entries({"FS1", "FS2", "FS3"})},
                      ListCase{"ElevenListedOnlyEightConsidered",
                               eleven_listed(),
                               "GUEST",
                               {"FS1", "FS2", "FS3", "FS4", "FS5", "FS6", "FS7", "FS8"},
                               entries({"FS1", "FS2", "FS3", "FS4", "FS5", "FS6", "FS7", "FS8"})},
                      ListCase{"NoneAttached", none_attached(), "GUEST", {}, entries({"ELSEWHERE", "FARAWAY"})},
                      ListCase{"NameOf47CharactersKeptWhole",
                               long_name(),
                               "GUEST",
                               {"HOME", std::string(47, 'L')},
                               entries({"HOME", std::string(47, 'L')})},
                      ListCase{
                          "NobodyLoggedInLeavesTheLabelEmpty", nobody_logged_in(), "", {"FS1"}, entries({"FS1"})},
                      ListCase{"LoginNameTrimmed", padded_login(), "GUEST", {"FS1"}, entries({"FS1"})},
                      ListCase{"UnknownServerBetweenTwoAttached",
                               unknown_and_unattached_between(),
                               "GUEST",
                               {"FS1", "FS3"},
                               entries({"FS1", "NOT_DESCRIBED", "FS3"})}),
    [](const auto& info) { return std::string(info.param.name); });

// The text is the raw content of the file and not a NetworkSpec, since some cases are not even
// TOML.
struct BadCase {
    const char* name;
    std::string text;
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class BadDescriptions : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadDescriptions, EndInCannotInitializeNetwork) {
    TempDir dir;
    dir.write("network.toml", GetParam().text);
    // The paths are set by hand here, where the other test gets its options from NetworkSpec's
    // write().
    RunOptions o;
    o.config_path = dir.file("network.toml");
    o.state_dir = dir.file("state");
    // One step is enough: Return answers the alert, and the program is then expected to end by
    // itself with status 0.
    RunResult run = RunProgram(o, {[](Script& s) {
                                   s.note("alert", s.alert().text());
                                   s.key(VK_RETURN);
                               }});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("alert"), "Cannot Initialize Network");
    // The reason goes to standard error for the person who wrote the file.
    EXPECT_NE(run.stderr_text.find("network.toml"), std::string::npos) << run.stderr_text;
    EXPECT_EQ(run.exit_status, 0);
}

// The sound description that most cases spoil in a single place. It has two servers so that
// DuplicateServer can give the second the name of the first.
std::string good() {
    return SimpleNetwork({"FS1", "FS2"}).toml();
}

// Changes the first occurrence only. Text without a match comes back as it was, so the strings
// searched for below must be spelled exactly as toml() writes them, spaces and quotes included.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// BinaryJunk passes its length, 6, because its first byte is a NUL, at which a string built from
// the bare literal would end, leaving the same empty text as the Empty case.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, BadDescriptions,
    ::testing::Values(BadCase{"Empty", ""}, BadCase{"NotToml", "[workstation\nhome = "},
                      BadCase{"BinaryJunk", std::string("\x00\xff\xfe[[\x01", 6)},
                      BadCase{"MissingHome", replaced(good(), "home = \"FS1\"\n", "")},
                      BadCase{"HomeNotDescribed", replaced(good(), "home = \"FS1\"", "home = \"NOWHERE\"")},
                      BadCase{"WrongType", replaced(good(), "min_length = 0", "min_length = \"eight\"")},
                      BadCase{"DuplicateServer", replaced(good(), "name = \"FS2\"", "name = \"FS1\"")},
                      BadCase{"NameTooLong", SimpleNetwork({"FS1", std::string(48, 'X')}).toml()},
                      BadCase{"MalformedHash", replaced(good(), "hash = \"$y$", "hash = \"plain$y$")}),
    [](const auto& info) { return std::string(info.param.name); });

}   // namespace
