// How the link is protected: StartTLS with a test CA, no fallback to a clear
// link, no password in the clear except to a loopback address, and user
// names that cannot reach another entry.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "directory_test_support.h"
#include "ldap_codes.h"

namespace kelvora_test {
namespace {

using namespace std::chrono_literals;

TEST(DirectoryTls, StartTlsWithTheServersCa) {
    TempDir dir;
    TestCa ca;
    std::string error;
    ASSERT_TRUE(ca.make(dir.path(), error)) << error;
    SlapdOptions o = file_server_options(1);
    o.tls = &ca;
    SlapdServer server;
    ASSERT_TRUE(server.start(o, error)) << error;

    auto transport = directory_transport("FS1", server.toml_fields(quick));
    ASSERT_TRUE(transport);
    ASSERT_TRUE(transport->in_use());
    EXPECT_EQ(hex(transport->change_password("ALICE", OT_USER, "ALICE1", "GOODPASS")), "0x0000");
    EXPECT_TRUE(server.can_bind(server.user_dn("alice"), "GOODPASS"));
}

TEST(DirectoryTls, FailedStartTlsNeverFallsBackToAClearLink) {
    TempDir dir, other_dir;
    TestCa ca, other_ca;
    std::string error;
    ASSERT_TRUE(ca.make(dir.path(), error)) << error;
    ASSERT_TRUE(other_ca.make(other_dir.path(), error)) << error;
    SlapdOptions o = file_server_options(1);
    o.tls = &ca;
    SlapdServer server;
    ASSERT_TRUE(server.start(o, error)) << error;
    SlapdServer clear;
    ASSERT_TRUE(clear.start(file_server_options(2), error)) << error;
    SilentListener silent;
    ASSERT_TRUE(silent.start("127.0.0.1", error)) << error;

    struct Case {
        const char* what;
        std::string uri, ca_file;
    };
    const Case cases[] = {
        {"certificate of another CA", server.uri(), other_ca.ca_file},
        {"server without TLS", clear.uri(), ca.ca_file},
        {"server that never answers", "ldap://127.0.0.1:" + std::to_string(silent.port()) + "/", ca.ca_file},
    };
    for (const auto& c : cases) {
        auto transport =
            directory_transport("FS1", "uri = \"" + c.uri + "\"\nstart_tls = true\nca_file = \"" + c.ca_file +
                                           "\"\nuser_base = \"" + server.people_base() + "\"\n" + quick);
        ASSERT_TRUE(transport) << c.what;
        EXPECT_FALSE(transport->in_use()) << c.what;
        EXPECT_EQ(hex(transport->change_password("ALICE", OT_USER, "ALICE1", "GOODPASS")), hex(NWE_CONN_DROPPED))
            << c.what;
    }
    EXPECT_TRUE(server.can_bind(server.user_dn("alice"), "ALICE1"));
    EXPECT_TRUE(clear.can_bind(clear.user_dn("alice"), "ALICE1"));
}

TEST(DirectoryTls, ClearLinkToANonLoopbackAddressSendsNoPassword) {
    const std::string address = non_loopback_address();
    if (address.empty()) GTEST_SKIP() << "this machine has no non-loopback IPv4 address";
    SilentListener listener;
    std::string error;
    ASSERT_TRUE(listener.start(address, error)) << error;
    auto transport =
        directory_transport("FAR", "uri = \"ldap://" + address + ":" + std::to_string(listener.port()) +
                                       "/\"\nuser_base = \"ou=people,dc=far\"\n" + quick);
    ASSERT_TRUE(transport && transport->in_use());
    EXPECT_EQ(hex(transport->change_password("ALICE", OT_USER, "ALICE1", "GOODPASS")),
              hex(nwcalls::NWE_INSECURE_LINK));
    // Let the listener take in whatever reached it before looking.
    for (int i = 0; i < 200 && listener.connections() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(listener.connections(), 1u);
    EXPECT_EQ(listener.bytes_received(), 0u) << "something was sent over the clear link";
}

TEST(DirectoryNames, MetacharactersReachNoOtherEntry) {
    // ALICE lives under ou=people; a second alice with her own password
    // lives one level further down. Pasted into a DN or a filter unescaped,
    // each name below would reach one of them.
    SlapdOptions o = file_server_options(1);
    const std::string admins = "ou=admins,ou=people," + o.suffix;
    o.extra_ldif = "dn: " + admins + "\nobjectClass: organizationalUnit\nou: admins\n\ndn: uid=alice," + admins +
                   "\nobjectClass: inetOrgPerson\nuid: alice\ncn: alice\nsn: alice\nuserPassword: ADMIN1\n\n";
    SlapdServer server;
    std::string error;
    ASSERT_TRUE(server.start(o, error)) << error;
    auto transport = directory_transport("FS1", server.toml_fields(quick));
    ASSERT_TRUE(transport && transport->in_use());

    struct Case {
        const char* name;
        const char* old_password;
    };
    const Case cases[] = {
        {"ALIC\\45", "ALICE1"},              // a DN escape for "E"
        {"ALICE,OU=ADMINS", "ADMIN1"},       // a further RDN
        {"ALICE+CN=ALICE", "ALICE1"},        // a second value of the RDN
        {"ALIC\\45)(UID=ALICE", "ALICE1"},   // a filter that would find ALICE
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex(transport->change_password(c.name, OT_USER, c.old_password, "TAKEN9")), "0x89FC")
            << "name \"" << c.name << "\"";
    }
    EXPECT_TRUE(server.can_bind(server.user_dn("alice"), "ALICE1"));
    EXPECT_TRUE(server.can_bind("uid=alice," + admins, "ADMIN1"));
}

}   // namespace
}   // namespace kelvora_test
