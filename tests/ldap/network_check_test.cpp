// NWCHECKNETWORK (kelvora-lite --check) against real servers: a line for the
// description and one per attached server, telling a usable one (how its
// link is protected, the user found where an anonymous lookup can tell)
// from one that cannot take a change, and changing nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "directory_test_support.h"
#include "nwcalls.h"

namespace kelvora_test {
namespace {

// The lines stay in the order the callback received them, which the tests rely on when they index
// them.
struct Checked {
    NWCCODE code = 0;
    std::vector<std::string> lines;
};

Checked check(const std::string& path) {
    // The description's path travels through the process environment, so it is set just before the
    // call and removed after it, lest a later test pick it up.
    setenv("NWCALLS_CONFIG", path.c_str(), 1);
    Checked c;
    // The lambda captures nothing, so that it can convert to a plain function pointer; the vector
    // reaches it through the void pointer. push_back makes a std::string of the text, so the lines
    // do not depend on the caller's buffer afterwards.
    c.code = NWCHECKNETWORK(
        [](const char* text, void* lines) { static_cast<std::vector<std::string>*>(lines)->push_back(text); },
        &c.lines);
    unsetenv("NWCALLS_CONFIG");
    return c;
}

std::string all(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

class NetworkCheck : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // The CA comes first because the slapd configuration names its certificate files. A failed
        // ASSERT here keeps the test body from running.
        ASSERT_TRUE(m_ca.make(m_ca_dir.path(), error)) << error;
        SlapdOptions o = file_server_options(1);
        o.tls = &m_ca;
        ASSERT_TRUE(m_slapd.start(o, error)) << error;
    }

    // FS1, the home server, is the slapd instance (StartTLS); FS2 is at
    // fs2_uri; the user logged in is login.
    std::string write(const std::string& login, const std::string& fs2_uri) {
        const std::string path = m_dir.file("network.toml");
        // FS1 takes its fields from the fixture, which adds start_tls and ca_file. FS2 gets only
        // an address and a user base, so it is reached without TLS even when fs2_uri is the same
        // slapd. The temporary stream closes at the end of the statement, so the file is complete
        // before its path is returned.
        std::ofstream(path) << "[workstation]\nhome = \"FS1\"\nlogin = \"" << login
                            << "\"\nattachments = [{ server = \"FS1\" }, { server = \"FS2\" }]\n"
                               "\n[[servers]]\nname = \"FS1\"\nkind = \"directory\"\n"
                            << m_slapd.toml_fields(quick)
                            << "\n[[servers]]\nname = \"FS2\"\nkind = \"directory\"\n"
                            << "uri = \"" << fs2_uri << "\"\nuser_base = \"" << m_slapd.people_base() << "\"\n"
                            << quick;
        return path;
    }

    // Members are destroyed in reverse order, so the server goes before the CA and the
    // directories.
    TempDir m_dir, m_ca_dir;
    TestCa m_ca;
    SlapdServer m_slapd;
};

TEST_F(NetworkCheck, TellsAUsableServerFromAnUnreachableOne) {
    const std::string closed = "ldap://127.0.0.1:" + std::to_string(free_loopback_port()) + "/";
    const std::string path = write("ALICE", closed);
    const std::string before = read_text(path);
    const Checked c = check(path);
    // One unusable server is enough for this code, although FS1 is usable.
    EXPECT_EQ(hex(c.code), hex(NWE_CONN_DROPPED)) << all(c.lines);
    // One line for the description and two for the servers; the ASSERT protects the indexing
    // below.
    ASSERT_EQ(c.lines.size(), 3u) << all(c.lines);
    EXPECT_EQ(c.lines[0], "description: " + path + ", user ALICE, home server FS1");
    EXPECT_EQ(c.lines[1], "FS1: usable (" + m_slapd.uri() + ", StartTLS, TLS verified), user ALICE found");
    // rfind with position 0 returns 0 only when the line begins with this text, so whatever
    // follows the address is left open.
    EXPECT_EQ(c.lines[2].rfind("FS2: not usable: cannot connect to " + closed, 0), 0u) << c.lines[2];
    EXPECT_EQ(read_text(path), before) << "the check changed the description";
}

TEST_F(NetworkCheck, EveryServerUsableGivesOk) {
    const std::string path = write("ALICE", m_slapd.uri());
    const Checked c = check(path);
    EXPECT_EQ(hex(c.code), hex(NWE_OK)) << all(c.lines);
    ASSERT_EQ(c.lines.size(), 3u) << all(c.lines);
    EXPECT_EQ(c.lines[2],
              "FS2: usable (" + m_slapd.uri() + ", in the clear to a loopback address), user ALICE found");
}

TEST_F(NetworkCheck, AUserTheDirectoryDoesNotHaveMakesItUnusable) {
    // Both names lead to the same slapd, so BOB is missing on each; the link itself works, and the
    // line still describes it.
    const Checked c = check(write("BOB", m_slapd.uri()));
    EXPECT_EQ(hex(c.code), hex(NWE_CONN_DROPPED)) << all(c.lines);
    ASSERT_EQ(c.lines.size(), 3u) << all(c.lines);
    EXPECT_EQ(c.lines[1], "FS1: not usable (" + m_slapd.uri() + ", StartTLS, TLS verified): it has no user BOB");
}

TEST_F(NetworkCheck, ABadDescriptionIsOneLine) {
    const std::string path = m_dir.file("network.toml");
    // A key without a value is not valid TOML, so there is no server list to report on and a
    // single line is expected.
    std::ofstream(path) << "[workstation]\nhome = \n";
    const Checked c = check(path);
    EXPECT_EQ(hex(c.code), hex(NWE_REQUESTER_FAILURE));
    ASSERT_EQ(c.lines.size(), 1u) << all(c.lines);
    EXPECT_EQ(c.lines[0].rfind("description: cannot be used: " + path, 0), 0u) << c.lines[0];
}

}   // namespace
}   // namespace kelvora_test
