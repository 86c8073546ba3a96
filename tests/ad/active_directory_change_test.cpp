// The Active Directory transport against a real Samba domain controller:
// each answer of the domain becomes its completion code, and LDAPS binds
// then show which password really works.
#include <gtest/gtest.h>

#include "hex_code.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "active_directory.h"
#include "answers.h"
#include "child_process.h"
#include "description.h"
#include "ldap_session.h"
#include "listeners.h"
#include "samba_domain.h"
#include "slapd_fixture.h"

namespace kelvora_test {
namespace {

using namespace std::chrono_literals;
using namespace nwcalls;

// The domain's connection, its table read by the description reader.
std::unique_ptr<Transport> domain_transport(const std::string& fields) {
    // FS1 fills the workstation's home and attachment. AD1's table is opened last, so the caller's
    // fields, added at the end, belong to it.
    const std::string text =
        "[workstation]\nhome = \"FS1\"\nattachments = [{ server = \"FS1\" }]\n\n[[servers]]\nname = \"FS1\"\n\n"
        "[[servers]]\nname = \"AD1\"\nkind = \"active-directory\"\n" +
        fields;
    Description d;
    std::string error;
    // A description that reads well but holds no Active Directory server fails here too.
    // ADD_FAILURE does not end the test, so callers must check the returned pointer before using
    // it.
    if (!read_description(text, "net.toml", d, error) || d.active_directory_servers.empty()) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    auto transport = make_active_directory_transport(d.active_directory_servers.front(), error);
    EXPECT_TRUE(transport) << error;
    return transport;
}

const std::string quick = "connect_timeout = 1\nanswer_timeout = 2\n";
// The domain controller, slower than the others under a loaded machine.
const std::string steady = "connect_timeout = 2\nanswer_timeout = 4\n";

// GoogleTest builds a new fixture for each test, so every test starts its own domain and a
// password changed in one is not seen in another.
class ActiveDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, and the test body then does not run.
        if (const std::string why = samba_unavailable(); !why.empty()) GTEST_SKIP() << "no Samba domain: " << why;
        std::string error;
        ASSERT_TRUE(m_domain.start(users(), error)) << error;
    }

    // One account for each state that has to be told apart, all with the same first password. The
    // flags are acted on by SambaDomain::start(), which reaches "locked" through failed binds.
    static std::vector<DomainUser> users() {
        const std::string p = "Old.Pass1";
        return {{.name = "ann", .password = p},
                {.name = "bob", .password = p},
                {.name = "cid", .password = p},
                {.name = "dee", .password = p},
                {.name = "eve", .password = p, .must_change = true},
                {.name = "fay", .password = p, .disabled = true},
                {.name = "gus", .password = p, .young = true},
                {.name = "hal", .password = p, .locked = true}};
    }

    SambaDomain m_domain;
};

TEST_F(ActiveDirectory, EachAnswerOfTheDomainHasItsCode) {
    struct Case {
        const char* what;
        std::string user, old_password, new_password;
        NWCCODE code;
        bool changed;
    };
    const Case cases[] = {
        {"changed, the case as typed", "ann", "Old.Pass1", "MiXed.Case9", NWE_OK, true},
        {"too short", "bob", "Old.Pass1", "Sh.1", NWE_PASSWORD_TOO_SHORT, false},
        {"the current password again", "bob", "Old.Pass1", "Old.Pass1", NWE_PASSWORD_NOT_UNIQUE, false},
        {"wrong old password", "cid", "Wrong.Pass1", "New.Pass1", NWE_BAD_PASSWORD, false},
        {"unknown user", "nobody", "Old.Pass1", "New.Pass1", NWE_NO_SUCH_OBJECT, false},
        {"must change at next logon: through kpasswd", "eve", "Old.Pass1", "New.Pass1", NWE_OK, true},
        {"disabled", "fay", "Old.Pass1", "New.Pass1", NWE_NO_ACCESS, false},
        {"minimum age not reached", "gus", "Old.Pass1", "New.Pass1", NWE_NO_ACCESS, false},
        {"locked out", "hal", "Old.Pass1", "New.Pass1", NWE_NO_ACCESS, false},
    };
    auto t = domain_transport(m_domain.toml_fields(steady));
    ASSERT_TRUE(t && t->in_use());
    EXPECT_FALSE(t->folds_password_case());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string upper = c.user;
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(hex(t->change_password(upper, OT_USER, c.old_password, c.new_password)), hex(c.code));
        if (c.user == "nobody" || c.user == "fay" || c.user == "hal") continue;
        if (c.changed) {
            EXPECT_TRUE(m_domain.can_bind(c.user, c.new_password)) << "the new password";
            EXPECT_FALSE(m_domain.can_bind(c.user, c.old_password)) << "the old password";
        } else if (c.user != "cid") {
            EXPECT_TRUE(m_domain.can_bind(c.user, c.old_password)) << "the old password";
        }
    }
}

TEST_F(ActiveDirectory, EarlierPasswordIsAlreadyUsed) {
    auto t = domain_transport(m_domain.toml_fields(steady));
    ASSERT_TRUE(t && t->in_use());
    ASSERT_EQ(hex(t->change_password("DEE", OT_USER, "Old.Pass1", "Second.Pass2")), "0x0000");
    EXPECT_EQ(hex(t->change_password("DEE", OT_USER, "Second.Pass2", "Old.Pass1")), hex(NWE_PASSWORD_NOT_UNIQUE));
    EXPECT_TRUE(m_domain.can_bind("dee", "Second.Pass2"));
}

// A domain with its complexity rule on: each refusal reads as the rule the
// new password breaks, never "too short" for a long password; and the
// policy the transport reads where the domain names no reason (Windows) is
// the domain's.
TEST(ActiveDirectoryReasons, EachRuleHasItsLine) {
    if (const std::string why = samba_unavailable(); !why.empty()) GTEST_SKIP() << "no Samba domain: " << why;
    SambaDomain domain;
    std::string error;
    DomainOptions options;
    options.complexity = true;
    const std::string p = "Old.Pass1";
    ASSERT_TRUE(domain.start({{.name = "bob", .password = p},
                              {.name = "cid", .password = p},
                              {.name = "dee", .password = p},
                              {.name = "gus", .password = p, .young = true}},
                             error, options))
        << error;
    auto t = domain_transport(domain.toml_fields(steady));
    ASSERT_TRUE(t && t->in_use());
    struct Case {
        const char* what;
        const char* user;
        const char* new_password;
        NWCCODE code;
    };
    const Case cases[] = {
        {"7 characters, 8 wanted", "BOB", "Sh.rt99", NWE_PASSWORD_TOO_SHORT},
        {"13 lower-case characters", "CID", "lowercaseonly", NWE_PASSWORD_TOO_SIMPLE},
        {"the current password again", "DEE", "Old.Pass1", NWE_PASSWORD_NOT_UNIQUE},
        {"a fine-grained policy's minimum age", "GUS", "New.Pass1", NWE_NO_ACCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hex(t->change_password(c.user, OT_USER, p, c.new_password)), hex(c.code));
    }
    EXPECT_TRUE(domain.can_bind("cid", p)) << "nothing changed";

    LdapConfig link;
    link.uri = "ldaps://" + domain.address() + "/";
    link.ca_file = domain.ca_file();
    link.user_base = kUsersBase;
    ldap::Session session;
    ASSERT_EQ(session.open(link), NWE_OK);
    ASSERT_EQ(session.bind(std::string("bob@") + kDomain, p).result, LDAP_SUCCESS);
    const ad::PasswordPolicy policy =
        ad::read_password_policy(session, "CN=bob," + std::string(kUsersBase), kUsersBase);
    EXPECT_TRUE(policy.known);
    EXPECT_EQ(policy.min_length, 8);
    EXPECT_TRUE(policy.complexity);
    EXPECT_EQ(policy.history, 3);
    EXPECT_EQ(policy.min_age, 0);
    EXPECT_GT(policy.last_set, 0);
}

// A user who must change her password first goes through the domain's
// kpasswd; the domain takes 2 s over each change (its check password
// script), the link is lost 0.5 s after the request reached it, and the
// domain goes on and makes the change. No line may then say "not changed".
TEST(ActiveDirectorySlow, LinkLostWhileTheDomainIsAtWorkIsNeverNotChanged) {
    if (const std::string why = samba_unavailable(); !why.empty()) GTEST_SKIP() << "no Samba domain: " << why;
    SambaDomain domain;
    std::string error;
    DomainOptions options;
    options.slow_change_ms = 2000;
    options.complexity = true;   // Samba runs the script only with its complexity rule
    ASSERT_TRUE(domain.start({{.name = "kim", .password = "Old.Pass1", .must_change = true}}, error, options))
        << error;
    // Every link: a client that sends the request again on a new link
    // loses that one too.
    TcpRelay relay(464, TcpRelay::Fault::CutEveryLinkWhenServerStalls, 500, domain.address());
    ASSERT_TRUE(relay.start(error)) << error;
    auto t = domain_transport(domain.toml_fields("kpasswd_server = \"127.0.0.1:" + std::to_string(relay.port()) +
                                                 "\"\nconnect_timeout = 2\nanswer_timeout = 6\n"));
    ASSERT_TRUE(t && t->in_use());
    EXPECT_EQ(hex(t->change_password("KIM", OT_USER, "Old.Pass1", "New.Pass1")), "0x0000");
    EXPECT_TRUE(eventually([&] { return domain.can_bind("kim", "New.Pass1"); }, 15s))
        << "the domain made the change";
}

// Needs no domain: a listener that accepts and never answers the TLS
// handshake.
TEST(ActiveDirectoryLink, ControllerThatNeverAnswersIsNotInUseAndEndsInTime) {
    ::TempDir dir;
    TestCa ca;
    SilentListener silent;
    std::string error;
    ASSERT_TRUE(ca.make(dir.path(), error)) << error;
    ASSERT_TRUE(silent.start(error)) << error;
    const auto start = std::chrono::steady_clock::now();
    auto t = domain_transport("uri = \"ldaps://127.0.0.1:" + std::to_string(silent.port()) + "/\"\nca_file = \"" +
                              ca.ca_file + "\"\nuser_base = \"" + kUsersBase + "\"\n" + quick);
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->in_use());
    EXPECT_EQ(hex(t->change_password("ANN", OT_USER, "Old.Pass1", "New.Pass1")), hex(NWE_CONN_DROPPED));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 6s);
    EXPECT_GE(silent.connections(), 1u);
}

}   // namespace
}   // namespace kelvora_test
