// Password changes on three real directory servers, each with its own
// password policy deciding its answer.
#include <gtest/gtest.h>

#include <vector>

#include "directory_test_support.h"
#include "ldap_codes.h"

namespace kelvora_test {
namespace {

using nwcalls::Transport;

// Changes ALICE's password on each transport; the codes in server order.
std::vector<std::string> change_everywhere(std::vector<std::unique_ptr<Transport>>& transports,
                                           const std::string& user, const std::string& old_password,
                                           const std::string& new_password) {
    // The servers are asked one after the other, and a refusal does not end the loop, so codes[i]
    // is the answer of transports[i]. The codes are kept as hex text so that a failed comparison
    // prints them readably.
    std::vector<std::string> codes;
    for (auto& t : transports)
        codes.push_back(hex(t->change_password(user, OT_USER, old_password, new_password)));
    return codes;
}

using Codes = std::vector<std::string>;

// Attaches one transport to each of the three servers before a test begins. Servers count from 1
// and the vector from 0: m_transports[i - 1] belongs to server(i).
class DirectoryChange : public ThreeServers {
protected:
    void SetUp() override {
        ThreeServers::SetUp();
        // A fatal failure in the base class only returns from its own SetUp, so without this check
        // the loop would go on to servers that may not have started.
        if (HasFatalFailure()) return;
        for (int i = 1; i <= 3; ++i)
            m_transports.push_back(transport(i));
        // A fatal failure here keeps the test body from running, so the tests may dereference the
        // pointers unchecked.
        for (auto& t : m_transports)
            ASSERT_TRUE(t && t->in_use());
    }
    std::vector<std::unique_ptr<Transport>> m_transports;
};

// The literals are split before the 9 because a hex escape takes in all the hex digits that
// follow, and \xC9 with a 9 behind it would be read as one number. The Latin-1 byte C9 becomes the
// two bytes C3 89 in UTF-8, the form used for the binds below.
TEST_F(DirectoryChange, SucceedsEverywhereAndTheNewPasswordBinds) {
    // "NEWÉTÉ9" in Latin-1: the server stores and checks it as UTF-8.
    EXPECT_EQ(change_everywhere(m_transports, "ALICE", "ALICE1",
                                "NEW\xC9T\xC9"
                                "9"),
              Codes({"0x0000", "0x0000", "0x0000"}));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(server(i).can_bind(server(i).user_dn("alice"),
                                       "NEW\xC3\x89T\xC3\x89"
                                       "9"))
            << name(i);
        EXPECT_FALSE(server(i).can_bind(server(i).user_dn("alice"), "ALICE1")) << name(i);
    }
}

// SHORT6 has six characters, which only FS2's policy finds too few. The binds show that FS2 kept
// the old password and that FS3, asked after the refusal, still made the change.
TEST_F(DirectoryChange, TooShortOnOneServerOnly) {
    EXPECT_EQ(change_everywhere(m_transports, "ALICE", "ALICE1", "SHORT6"), Codes({"0x0000", "0x89D8", "0x0000"}));
    EXPECT_TRUE(server(2).can_bind(server(2).user_dn("alice"), "ALICE1"));
    EXPECT_TRUE(server(3).can_bind(server(3).user_dn("alice"), "SHORT6"));
}

TEST_F(DirectoryChange, RefusalsChangeNothing) {
    struct Case {
        const char* what;
        std::string user, old_password, new_password;
        Codes codes;
    };
    // The cases run in turn against the same servers, so one that did change a password would
    // upset those after it. An empty old password needs its own case because an LDAP simple bind
    // with a name and no password counts as unauthenticated and may succeed without proving
    // anything. Wildcards get 0x89F0, not the 0x89FC of an unknown name.
    const Case cases[] = {
        {"wrong old password", "ALICE", "WRONG1", "GOODPASS", {"0x89FF", "0x89FF", "0x89FF"}},
        {"user without the right", "CAROL", "CAROL1", "GOODPASS", {"0x89F8", "0x89F8", "0x89F8"}},
        {"no such user", "NOBODY", "ALICE1", "GOODPASS", {"0x89FC", "0x89FC", "0x89FC"}},
        {"wildcard name", "AL*", "ALICE1", "GOODPASS", {"0x89F0", "0x89F0", "0x89F0"}},
        {"one-character wildcard", "ALIC?", "ALICE1", "GOODPASS", {"0x89F0", "0x89F0", "0x89F0"}},
        {"empty new password", "ALICE", "ALICE1", "", {"0x89D8", "0x89D8", "0x89D8"}},
        {"empty old password", "ALICE", "", "GOODPASS", {"0x89FF", "0x89FF", "0x89FF"}},
        {"new password too short everywhere", "ALICE", "ALICE1", "AB", {"0x89D8", "0x89D8", "0x89D8"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(change_everywhere(m_transports, c.user, c.old_password, c.new_password), c.codes) << c.what;
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(server(i).can_bind(server(i).user_dn("alice"), "ALICE1")) << name(i);
        EXPECT_TRUE(server(i).can_bind(server(i).user_dn("carol"), "CAROL1")) << name(i);
    }
}

TEST_F(DirectoryChange, WrongObjectTypeIsNoSuchObject) {
    // Name and old password are right, so the object type alone leads to the refusal.
    EXPECT_EQ(hex(m_transports[0]->change_password("ALICE", OT_FILE_SERVER, "ALICE1", "GOODPASS")), "0x89FC");
}

TEST_F(DirectoryChange, ReusedPasswordIsRefusedWhereHistoryIsKept) {
    Transport& fs3 = *m_transports[2];
    EXPECT_EQ(hex(fs3.change_password("ALICE", OT_USER, "ALICE1", "ALICE1")), "0x89D7") << "the current one";
    // Fatal, because the next step gives SECOND2 as the old password: had this change failed, the
    // refusal there would have another cause than the history.
    ASSERT_EQ(hex(fs3.change_password("ALICE", OT_USER, "ALICE1", "SECOND2")), "0x0000");
    EXPECT_EQ(hex(fs3.change_password("ALICE", OT_USER, "SECOND2", "ALICE1")), "0x89D7") << "an earlier one";
    EXPECT_TRUE(server(3).can_bind(server(3).user_dn("alice"), "SECOND2"));
    // FS1 keeps no history: going back is allowed there.
    Transport& fs1 = *m_transports[0];
    ASSERT_EQ(hex(fs1.change_password("ALICE", OT_USER, "ALICE1", "SECOND2")), "0x0000");
    EXPECT_EQ(hex(fs1.change_password("ALICE", OT_USER, "SECOND2", "ALICE1")), "0x0000");
}

TEST_F(DirectoryChange, ServerStoppedAfterStartUp) {
    // The transports were attached in SetUp, so the server goes away under a link that already
    // exists. FS2 stands in the middle to show that its failure does not keep FS3 from being
    // asked.
    server(2).stop();
    EXPECT_EQ(change_everywhere(m_transports, "ALICE", "ALICE1", "GOODPASS"),
              Codes({"0x0000", hex(NWE_CONN_DROPPED), "0x0000"}));
    EXPECT_TRUE(m_transports[1]->in_use()) << "attachments do not change during the run";
    EXPECT_TRUE(server(3).can_bind(server(3).user_dn("alice"), "GOODPASS"));
}

TEST_F(DirectoryChange, ServerThatNeverAnswersLetsTheOthersChange) {
    SilentListener silent;
    std::string error;
    ASSERT_TRUE(silent.start("127.0.0.1", error)) << error;
    // Only FS2's transport is replaced; the real server 2 still runs and just lends its bases, so
    // that the table is complete. The listener must be started first, since its port goes into the
    // uri.
    m_transports[1] = directory_transport(
        "FS2", "uri = \"ldap://127.0.0.1:" + std::to_string(silent.port()) + "/\"\nuser_base = \"" +
                   server(2).people_base() + "\"\nserver_base = \"" + server(2).servers_base() + "\"\n" + quick);
    ASSERT_TRUE(m_transports[1]->in_use()) << "it accepts connections";
    EXPECT_EQ(change_everywhere(m_transports, "ALICE", "ALICE1", "GOODPASS"),
              Codes({"0x0000", hex(NWE_CONN_DROPPED), "0x0000"}));
    // The same silence is reported in two ways: the password change gives NWE_CONN_DROPPED, the
    // scan NWE_TIMEOUT.
    nwcalls::ScannedObject object;
    EXPECT_EQ(hex(m_transports[1]->scan_object("*", OT_FILE_SERVER, 0, object)), hex(NWE_TIMEOUT));
    EXPECT_TRUE(server(1).can_bind(server(1).user_dn("alice"), "GOODPASS"));
    EXPECT_TRUE(server(3).can_bind(server(3).user_dn("alice"), "GOODPASS"));
}

TEST(DirectoryAttach, UnreachableServerIsNotInUse) {
    // Needs no fixture, as no directory server takes part: the port is a free one, where the
    // connection finds nobody listening.
    const std::string fields = "uri = \"ldap://127.0.0.1:" + std::to_string(free_loopback_port()) +
                               "/\"\nuser_base = \"ou=people,dc=x\"\nserver_base = \"ou=servers,dc=x\"\n" + quick;
    auto transport = directory_transport("GONE", fields);
    // A failed attachment still yields a transport that keeps its name and answers calls with an
    // error, so callers test in_use() and not the pointer.
    ASSERT_TRUE(transport);
    EXPECT_FALSE(transport->in_use());
    EXPECT_EQ(transport->server_name(), "GONE");
    nwcalls::ScannedObject object;
    EXPECT_NE(transport->scan_object("*", OT_FILE_SERVER, 0, object), 0);
    EXPECT_EQ(hex(transport->change_password("ALICE", OT_USER, "ALICE1", "GOODPASS")), hex(NWE_CONN_DROPPED));
}

}   // namespace
}   // namespace kelvora_test
