// What a change really did, against real slapd instances: links the server
// closed since start-up are opened afresh, a lost answer is settled by
// binding, a success only counts once the new password binds, and a wrong
// password is not taken for an unknown user where entries are hidden.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "directory_test_support.h"
#include "ldap_session.h"

namespace kelvora_test {
namespace {

using namespace std::chrono_literals;

// A link the server closed while the program sat idle (slapd's idletimeout)
// or lost in a restart is opened afresh before anything is sent.
TEST(DirectoryStaleLink, ClosedLinksAreOpenedAfreshBeforeTheChange) {
    TempDir ca_dir;
    TestCa ca;
    std::string ca_error;
    ASSERT_TRUE(ca.make(ca_dir.path(), ca_error)) << ca_error;
    struct Case {
        const char* what;
        int idle_timeout;
        bool restart;
        bool tls;
    };
    const Case cases[] = {
        {"idle timeout", 1, false, false},
        {"idle timeout after StartTLS", 1, false, true},
        {"restart", 0, true, false},
        {"restart after StartTLS", 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SlapdOptions o = file_server_options(1);
        o.idle_timeout = c.idle_timeout;
        if (c.tls) o.tls = &ca;
        SlapdServer server;
        std::string error;
        ASSERT_TRUE(server.start(o, error)) << error;
        auto transport = directory_transport("FS1", server.toml_fields(quick));
        ASSERT_TRUE(transport && transport->in_use());
        if (c.restart) {
            ASSERT_TRUE(server.restart(error)) << error;
        }
        // slapd looks for idle links about once a second.
        if (c.idle_timeout > 0) std::this_thread::sleep_for(std::chrono::seconds(c.idle_timeout) + 2500ms);
        EXPECT_EQ(hex(transport->change_password("ALICE", OT_USER, "ALICE1", "Fresh.Link9")), "0x0000");
        EXPECT_TRUE(server.can_bind(server.user_dn("alice"), "Fresh.Link9"));
        // A second change on the same link works as well: it was kept.
        EXPECT_EQ(hex(transport->change_password("ALICE", OT_USER, "Fresh.Link9", "Second.Time9")), "0x0000");
    }
}

// The change's answer is late, lost or false; each line must say what the
// server really did, which a fresh bind shows.
TEST(DirectoryOutcome, LostAndFalseAnswersAreSettledByBinding) {
    struct Case {
        const char* what;
        TcpRelay::Fault fault;
        int delay_ms;
        NWCCODE code;
        bool changed;   // on the real server
    };
    const Case cases[] = {
        {"answer late but within a second wait", TcpRelay::Fault::AnswerLate, 1500, NWE_OK, true},
        {"change made, answer lost", TcpRelay::Fault::AnswerLost, 0, NWE_OK, true},
        // The link's loss says nothing of what the server does with the
        // request: the line claims neither outcome.
        {"request lost, then the link closed", TcpRelay::Fault::RequestLostAndClose, 0, NWE_OUTCOME_UNKNOWN,
         false},
        {"request lost, the link silent", TcpRelay::Fault::RequestLost, 0, NWE_OUTCOME_UNKNOWN, false},
        {"success answered, nothing changed", TcpRelay::Fault::FalseSuccess, 0, 0x89FE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SlapdServer server;
        std::string error;
        ASSERT_TRUE(server.start(file_server_options(1), error)) << error;
        TcpRelay relay(server.port(), c.fault, c.delay_ms);
        ASSERT_TRUE(relay.start(error)) << error;
        auto transport = directory_transport(
            "FS1", "uri = \"" + relay.uri() + "\"\nuser_base = \"" + server.people_base() + "\"\n" + quick);
        ASSERT_TRUE(transport && transport->in_use());
        EXPECT_EQ(hex(transport->change_password("ALICE", OT_USER, "ALICE1", "Settled.9")), hex(c.code));
        EXPECT_EQ(server.can_bind(server.user_dn("alice"), "Settled.9"), c.changed);
        EXPECT_EQ(server.can_bind(server.user_dn("alice"), "ALICE1"), !c.changed);
        EXPECT_GE(relay.connections(), 2u) << "the outcome is settled on a fresh connection";
    }
}

// slapd hashes the new password for about 2 s; the link is lost half a
// second after the request reached it, and slapd goes on and commits the
// change. No line may then say "not changed": within the budget the new
// password is seen to work, and a budget too short for that claims neither.
TEST(DirectoryOutcome, LinkLostWhileTheServerIsAtWorkIsNeverNotChanged) {
    struct Case {
        const char* what;
        const char* timeouts;
        NWCCODE code;
    };
    const Case cases[] = {
        {"the budget covers the server's work", "connect_timeout = 1\nanswer_timeout = 8\n", NWE_OK},
        {"the budget ends before the server is done", "connect_timeout = 1\nanswer_timeout = 1\n",
         NWE_OUTCOME_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SlapdOptions o = file_server_options(1);
        o.slow_hash = true;
        SlapdServer server;
        std::string error;
        ASSERT_TRUE(server.start(o, error)) << error;
        TcpRelay relay(server.port(), TcpRelay::Fault::CutWhenServerStalls, 500);
        ASSERT_TRUE(relay.start(error)) << error;
        auto transport = directory_transport(
            "FS1", "uri = \"" + relay.uri() + "\"\nuser_base = \"" + server.people_base() + "\"\n" + c.timeouts);
        ASSERT_TRUE(transport && transport->in_use());
        EXPECT_EQ(hex(transport->change_password("ALICE", OT_USER, "ALICE1", "Slow.Hash9")), hex(c.code));
        EXPECT_TRUE(eventually([&] { return server.can_bind(server.user_dn("alice"), "Slow.Hash9"); }, 10s))
            << "slapd made the change";
    }
}

// A server that answers the bind and never the change: its line comes
// once the answer timeout has passed and the new password was checked,
// not after waiting twice.
TEST(DirectoryOutcome, UnansweredChangeCostsTheAnswerTimeoutOnce) {
    SlapdServer server;
    std::string error;
    ASSERT_TRUE(server.start(file_server_options(1), error)) << error;
    TcpRelay relay(server.port(), TcpRelay::Fault::RequestLost);
    ASSERT_TRUE(relay.start(error)) << error;
    auto transport =
        directory_transport("FS1", "uri = \"" + relay.uri() + "\"\nuser_base = \"" + server.people_base() +
                                       "\"\nconnect_timeout = 1\nanswer_timeout = 2\n");
    ASSERT_TRUE(transport && transport->in_use());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(hex(transport->change_password("ALICE", OT_USER, "ALICE1", "Never.Sent9")),
              hex(NWE_OUTCOME_UNKNOWN));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
}

// Where anonymous users may bind but not read the entries, a search finds
// nobody whoever exists: only the bind's answer can decide, and a wrong
// password stays a wrong password.
TEST(DirectoryLookup, HiddenEntriesDoNotMakeAWrongPasswordAnUnknownUser) {
    struct Case {
        bool hidden;
        const char* name;
        NWCCODE code;
    };
    const Case cases[] = {
        {true, "ALICE", 0x89FF},
        {true, "NOBODY", 0x89FF},   // cannot be told from a wrong password there
        {false, "ALICE", 0x89FF},
        {false, "NOBODY", 0x89FC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.hidden ? " (entries hidden)" : " (entries visible)"));
        SlapdOptions o = file_server_options(1);
        o.hide_people = c.hidden;
        SlapdServer server;
        std::string error;
        ASSERT_TRUE(server.start(o, error)) << error;
        auto transport = directory_transport("FS1", server.toml_fields(quick));
        ASSERT_TRUE(transport && transport->in_use());
        EXPECT_EQ(hex(transport->change_password(c.name, OT_USER, "WRONG1", "Other.Pass9")), hex(c.code));
        // The access rule still lets the user change her own password.
        EXPECT_EQ(hex(transport->change_password("ALICE", OT_USER, "ALICE1", "Other.Pass9")), "0x0000");
    }
}

// A request on a link that is no longer open never left: it answers as not
// sent, so that nothing settles it as possibly made, and the server keeps
// the password.
TEST(DirectorySession, RequestsOnAClosedLinkAreNotSent) {
    SlapdServer slapd;
    std::string error;
    ASSERT_TRUE(slapd.start(file_server_options(1), error)) << error;
    nwcalls::LdapConfig link;
    link.uri = slapd.uri();
    link.user_base = slapd.people_base();
    nwcalls::ldap::Session session;
    ASSERT_EQ(session.open(link), NWE_OK);
    ASSERT_EQ(session.bind(slapd.user_dn("alice"), "ALICE1").result, LDAP_SUCCESS);
    session.close();

    const nwcalls::ldap::Answer password = session.modify_password("ALICE1", "NEWPASS1");
    EXPECT_NE(password.result, LDAP_SUCCESS);
    EXPECT_FALSE(password.sent) << "password modify";
    char attribute[] = "userPassword";
    char value[] = "NEWPASS1";
    char* values[] = {value, nullptr};
    LDAPMod replace{};
    replace.mod_op = LDAP_MOD_REPLACE;
    replace.mod_type = attribute;
    replace.mod_values = values;
    LDAPMod* changes[] = {&replace, nullptr};
    const nwcalls::ldap::Answer modified = session.modify(slapd.user_dn("alice"), changes);
    EXPECT_NE(modified.result, LDAP_SUCCESS);
    EXPECT_FALSE(modified.sent) << "modify";
    EXPECT_TRUE(slapd.can_bind(slapd.user_dn("alice"), "ALICE1")) << "nothing reached the server";
}

}   // namespace
}   // namespace kelvora_test
