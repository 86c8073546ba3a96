// The Kerberos transport against a real MIT realm: each answer of the
// realm's password service becomes its completion code, and kinit then
// shows which password really works.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "answers.h"
#include "child_process.h"
#include "hex_code.h"
#include "kerberos.h"
#include "kerberos_exchange.h"
#include "listeners.h"
#include "loopback.h"
#include "mit_realm.h"

namespace kelvora_test {
namespace {

using namespace std::chrono_literals;
using nwcalls::krb::KerberosConfig;
using namespace nwcalls;
namespace krb = nwcalls::krb;

// Describes the realm as one configured server. The two ports are passed apart from the realm, so
// a test can put a silent, closed or relayed port in place of either service while the realm
// itself stays up for kinit.
nwcalls::KerberosServer server_for(const MitRealm& realm, int kdc_port, int kpasswd_port) {
    nwcalls::KerberosServer server{"REALM1", "servers[1]", {}};
    KerberosConfig& c = server.config;
    c.realm = realm.realm();
    c.kdcs = {{"127.0.0.1", kdc_port}};
    c.kpasswd_server = {"127.0.0.1", kpasswd_port};
    c.principal = "name@REALM";
    // Short limits keep the cases with a silent server quick: the tests allow 8 seconds for a
    // whole change, several times one wait.
    c.connect_timeout = 1s;
    c.answer_timeout = 1s;
    return server;
}

// Each test gets a realm with its own database, so principals, policies and changed passwords do
// not carry over from one test to the next.
class KerberosRealm : public ::testing::Test {
protected:
    void SetUp() override {
        RealmOptions options;
        options.min_classes = 2;
        std::string error;
        ASSERT_TRUE(m_realm.start(options, error)) << error;
        // A principal just created under this policy may not change its password for an hour. The
        // minimum length is the same 8 as the users' policy, so the 9 characters of "New.pass1"
        // leave the age as the only ground for refusal.
        ASSERT_TRUE(m_realm.kadmin("addpol -minlength 8 -minlife 3600 young"));
    }

    std::unique_ptr<nwcalls::Transport> transport() {
        return nwcalls::make_kerberos_transport(server_for(m_realm, m_realm.kdc_port(), m_realm.kpasswd_port()));
    }

    MitRealm m_realm;
};

TEST_F(KerberosRealm, EachAnswerOfTheRealmHasItsCode) {
    struct Case {
        const char* what;
        std::string user, flags;   // the principal made for the case, "" for none
        std::string old_password, new_password;
        NWCCODE code;
        bool changed;
    };
    const Case cases[] = {
        {"changed", "ann", "", "Old.pass1", "New.pass1", NWE_OK, true},
        {"typed case is kept", "bob", "", "Old.pass1", "MiXed.Case9", NWE_OK, true},
        {"too short", "cid", "", "Old.pass1", "Sh.1", NWE_PASSWORD_TOO_SHORT, false},
        {"too few character classes: long enough", "dee", "", "Old.pass1", "lowercaseonly",
         NWE_PASSWORD_TOO_SIMPLE, false},
        {"the current password again", "eve", "", "Old.pass1", "Old.pass1", NWE_PASSWORD_NOT_UNIQUE, false},
        {"wrong old password", "fay", "", "Wrong.pass1", "New.pass1", NWE_BAD_PASSWORD, false},
        {"unknown user", "", "", "Old.pass1", "New.pass1", NWE_NO_SUCH_OBJECT, false},
        {"minimum age not reached", "gus", "-policy young", "Old.pass1", "New.pass1", NWE_NO_ACCESS, false},
        {"locked", "hal", "-allow_tix", "Old.pass1", "New.pass1", NWE_NO_ACCESS, false},
        {"must change at next login", "ida", "+needchange", "Old.pass1", "New.pass1", NWE_OK, true},
        {"password expired", "jon", "-pwexpire yesterday", "Old.pass1", "New.pass1", NWE_OK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string user = c.user.empty() ? "nobody" : c.user;
        if (!c.user.empty()) {
            ASSERT_TRUE(m_realm.add_user(c.user, "Old.pass1", c.flags));
        }
        auto t = transport();
        ASSERT_TRUE(t->in_use());
        // The program upper-cases the name; the pattern makes it "name@REALM".
        std::string upper = user;
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(hex(t->change_password(upper, OT_USER, c.old_password, c.new_password)), hex(c.code));
        if (c.user.empty() || c.flags == "-allow_tix") continue;
        EXPECT_EQ(m_realm.kinit(user, "Old.pass1"), !c.changed) << "the old password";
        if (c.old_password != c.new_password) {
            EXPECT_EQ(m_realm.kinit(user, c.new_password), c.changed) << "the new password";
        }
    }
}

TEST_F(KerberosRealm, EarlierPasswordIsAlreadyUsed) {
    ASSERT_TRUE(m_realm.add_user("kim", "First.pass1"));
    auto t = transport();
    ASSERT_EQ(hex(t->change_password("KIM", OT_USER, "First.pass1", "Second.pass2")), "0x0000");
    EXPECT_EQ(hex(t->change_password("KIM", OT_USER, "Second.pass2", "First.pass1")),
              hex(nwcalls::NWE_PASSWORD_NOT_UNIQUE));
    EXPECT_TRUE(m_realm.kinit("kim", "Second.pass2"));
}

TEST_F(KerberosRealm, SilentServersEndInTimeAndNeverReadAsChanged) {
    ASSERT_TRUE(m_realm.add_user("lee", "Old.pass1"));
    SilentListener silent;
    std::string error;
    ASSERT_TRUE(silent.start(error)) << error;
    struct Case {
        const char* what;
        int kdc, kpasswd;
        NWCCODE code;
    };
    const Case cases[] = {
        // Nothing reached the password service.
        {"the KDC accepts and never answers", silent.port(), m_realm.kpasswd_port(), NWE_CONN_DROPPED},
        {"the password service is gone", m_realm.kdc_port(), free_loopback_port(), NWE_CONN_DROPPED},
        // The request reached it and may yet be carried out: the old
        // password working now tells nothing.
        {"the password service accepts and never answers", m_realm.kdc_port(), silent.port(), NWE_OUTCOME_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = nwcalls::make_kerberos_transport(server_for(m_realm, c.kdc, c.kpasswd));
        ASSERT_TRUE(t->in_use());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(hex(t->change_password("LEE", OT_USER, "Old.pass1", "New.pass1")), hex(c.code));
        // Each wait once: the answer timeout (1 s), and what settling needs.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
        EXPECT_TRUE(m_realm.kinit("lee", "Old.pass1"));
    }
}

// The realm's first KDC accepts and never answers: the second one is asked
// after the first one's timeouts, and asked first from then on, so the
// change costs those timeouts once.
TEST_F(KerberosRealm, SilentFirstKdcLetsTheSecondChangeThePassword) {
    ASSERT_TRUE(m_realm.add_user("max", "Old.pass1"));
    SilentListener silent;
    std::string error;
    ASSERT_TRUE(silent.start(error)) << error;
    nwcalls::KerberosServer server = server_for(m_realm, silent.port(), m_realm.kpasswd_port());
    server.config.kdcs.push_back({"127.0.0.1", m_realm.kdc_port()});
    server.config.connect_timeout = server.config.answer_timeout = 2s;
    auto t = make_kerberos_transport(server);
    ASSERT_TRUE(t->in_use());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(hex(t->change_password("MAX", OT_USER, "Old.pass1", "New.pass1")), "0x0000");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_TRUE(m_realm.kinit("max", "New.pass1"));
}

// What an Active Directory domain's KDC is asked to tell an unknown user
// from a wrong password: no password is tried, so nothing counts against
// the account (a policy that locks after one failure shows it).
TEST_F(KerberosRealm, KdcTellsWhetherAPrincipalExistsWithoutAPassword) {
    ASSERT_TRUE(m_realm.kadmin("addpol -maxfailure 1 -lockoutduration 1h strict"));
    ASSERT_TRUE(m_realm.add_user("mia", "Old.pass1", "-policy strict"));
    ASSERT_TRUE(m_realm.kadmin("addprinc -pw Old.pass1 -policy strict nia"));   // no preauthentication
    const krb::KerberosConfig config = server_for(m_realm, m_realm.kdc_port(), m_realm.kpasswd_port()).config;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(krb::principal_state(config, "mia@" + m_realm.realm()), KRB5KDC_ERR_PREAUTH_REQUIRED);
        EXPECT_EQ(krb::principal_state(config, "nia@" + m_realm.realm()), KRB5KDC_ERR_PREAUTH_REQUIRED);
    }
    EXPECT_EQ(krb::principal_state(config, "nobody@" + m_realm.realm()), KRB5KDC_ERR_C_PRINCIPAL_UNKNOWN);
    EXPECT_TRUE(m_realm.kinit("mia", "Old.pass1")) << "not locked out";
    EXPECT_TRUE(m_realm.kinit("nia", "Old.pass1"));
    SilentListener silent;
    std::string error;
    ASSERT_TRUE(silent.start(error)) << error;
    EXPECT_EQ(krb::principal_state(server_for(m_realm, silent.port(), m_realm.kpasswd_port()).config,
                                   "mia@" + m_realm.realm()),
              KRB5_KDC_UNREACH);
}

TEST_F(KerberosRealm, ChangeWhoseAnswerWasLostIsSettledAsMade) {
    ASSERT_TRUE(m_realm.add_user("ned", "Old.pass1"));
    // The password service's answers are lost: each request reaches it,
    // the change is made, and the client never hears of it.
    TcpRelay proxy(m_realm.kpasswd_port(), TcpRelay::Fault::EveryAnswerLost);
    std::string error;
    ASSERT_TRUE(proxy.start(error)) << error;
    auto t = make_kerberos_transport(server_for(m_realm, m_realm.kdc_port(), proxy.port()));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(hex(t->change_password("NED", OT_USER, "Old.pass1", "New.pass1")), "0x0000")
        << "the new password opens the account: changed";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
    EXPECT_TRUE(m_realm.kinit("ned", "New.pass1"));
    EXPECT_FALSE(m_realm.kinit("ned", "Old.pass1"));
}

// kadmind takes 1.5 s over each change; the link to it is lost 0.3 s after
// the request reached it, and it goes on and makes the change. No line may
// then say "not changed".
TEST(KerberosSlowRealm, LinkLostWhileThePasswordServiceIsAtWorkIsNeverNotChanged) {
    MitRealm realm;
    RealmOptions options;
    options.slow_change_ms = 1500;
    std::string error;
    ASSERT_TRUE(realm.start(options, error)) << error;
    struct Case {
        const char* what;
        const char* user;
        std::chrono::milliseconds timeout;   // connect and answer
        NWCCODE code;
    };
    const Case cases[] = {
        {"the budget covers the service's work", "amy", 3s, NWE_OK},
        {"the budget ends before the service is done", "ben", 500ms, NWE_OUTCOME_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(realm.add_user(c.user, "Old.pass1"));
        TcpRelay relay(realm.kpasswd_port(), TcpRelay::Fault::CutEveryLinkWhenServerStalls, 300);
        ASSERT_TRUE(relay.start(error)) << error;
        nwcalls::KerberosServer server = server_for(realm, realm.kdc_port(), relay.port());
        server.config.connect_timeout = server.config.answer_timeout = c.timeout;
        auto t = make_kerberos_transport(server);
        std::string upper = c.user;
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(hex(t->change_password(upper, OT_USER, "Old.pass1", "New.pass1")), hex(c.code));
        EXPECT_TRUE(eventually([&] { return realm.kinit(c.user, "New.pass1"); }, 10s))
            << "kadmind made the change";
    }
}

TEST_F(KerberosRealm, RealmWithoutAnswerAtStartIsNotInUse) {
    auto t = nwcalls::make_kerberos_transport(server_for(m_realm, free_loopback_port(), m_realm.kpasswd_port()));
    EXPECT_FALSE(t->in_use());
    EXPECT_EQ(hex(t->change_password("LEE", OT_USER, "Old.pass1", "New.pass1")), hex(NWE_CONN_DROPPED));
}

}   // namespace
}   // namespace kelvora_test
