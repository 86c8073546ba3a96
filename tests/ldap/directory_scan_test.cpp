// The scan of a directory home server: its device objects' names, one per
// call, in the order the server returns them.
#include <gtest/gtest.h>

#include <vector>

#include "directory_test_support.h"

namespace kelvora_test {
namespace {

std::vector<std::string> scan_all(nwcalls::Transport& t, const std::string& pattern, NWOBJ_TYPE type) {
    std::vector<std::string> names;
    nwcalls::ScannedObject object;
    for (std::uint32_t position = 0; position < 20; ++position) {
        if (t.scan_object(pattern, type, position, object) != 0) break;
        names.push_back(object.name);
        EXPECT_EQ(object.type, OT_FILE_SERVER);
    }
    return names;
}

using Names = std::vector<std::string>;

class DirectoryScan : public ::testing::Test {
protected:
    void SetUp() override {
        SlapdOptions o = file_server_options(1);
        // Added in this order, which is not sorted: slapd returns them so.
        o.servers = {"ZETA",
                     "FS1",
                     "ALPHA",
                     "FS12",
                     std::string(47, 'L'),
                     std::string(48, 'X'),
                     "\xC3\x89T\xC3\x89",
                     "\xE2\x82\xAC"
                     "SERVER"};
        std::string error;
        ASSERT_TRUE(m_server.start(o, error)) << error;
        m_transport = directory_transport("FS1", m_server.toml_fields(quick));
        ASSERT_TRUE(m_transport && m_transport->in_use());
    }
    SlapdServer m_server;
    std::unique_ptr<nwcalls::Transport> m_transport;
};

TEST_F(DirectoryScan, ReturnsTheServersInTheOrderTheyWereAdded) {
    // A 48-byte name does not fit the program's buffer and a name beyond
    // Latin-1 has no 8-bit form: neither is listed. "ÉTÉ" comes as Latin-1.
    EXPECT_EQ(scan_all(*m_transport, "*", OT_FILE_SERVER),
              Names({"ZETA", "FS1", "ALPHA", "FS12", std::string(47, 'L'), "\xC9T\xC9"}));
    EXPECT_EQ(scan_all(*m_transport, "*", OT_WILD), scan_all(*m_transport, "*", OT_FILE_SERVER));
}

TEST_F(DirectoryScan, PatternsAndTypesFilter) {
    EXPECT_EQ(scan_all(*m_transport, "fs*", OT_FILE_SERVER), Names({"FS1", "FS12"}));
    EXPECT_EQ(scan_all(*m_transport, "FS??", OT_FILE_SERVER), Names({"FS12"}));
    EXPECT_EQ(scan_all(*m_transport, "\xE9*", OT_FILE_SERVER), Names({"\xC9T\xC9"}));
    EXPECT_EQ(scan_all(*m_transport, "*", OT_USER), Names());
}

TEST_F(DirectoryScan, EveryCallAfterTheEndFails) {
    nwcalls::ScannedObject object;
    for (std::uint32_t position = 6; position < 10; ++position)
        EXPECT_EQ(hex(m_transport->scan_object("*", OT_FILE_SERVER, position, object)), hex(NWE_NO_MORE_ENTRIES))
            << "position " << position;
}

TEST_F(DirectoryScan, ServerWithoutServerBaseListsNothing) {
    auto transport = directory_transport(
        "FS1", "uri = \"" + m_server.uri() + "\"\nuser_base = \"" + m_server.people_base() + "\"\n" + quick);
    ASSERT_TRUE(transport && transport->in_use());
    EXPECT_EQ(scan_all(*transport, "*", OT_FILE_SERVER), Names());
}

// A directory with more file servers than the scan keeps: the first 256 the
// server returns, and the scan still succeeds.
TEST(DirectoryScanLimit, KeepsTheFirst256Servers) {
    SlapdOptions o = file_server_options(1);
    o.servers.clear();
    for (int i = 0; i < 300; ++i)
        o.servers.push_back(std::string("S").append(std::to_string(i)));
    SlapdServer server;
    std::string error;
    ASSERT_TRUE(server.start(o, error)) << error;
    auto transport = directory_transport("FS1", server.toml_fields(quick));
    ASSERT_TRUE(transport && transport->in_use());
    nwcalls::ScannedObject object;
    std::uint32_t count = 0;
    while (transport->scan_object("*", OT_FILE_SERVER, count, object) == 0)
        ++count;
    EXPECT_EQ(count, 256u);
    ASSERT_EQ(transport->scan_object("*", OT_FILE_SERVER, 255, object), 0);
    EXPECT_EQ(object.name, "S255");
}

}   // namespace
}   // namespace kelvora_test
