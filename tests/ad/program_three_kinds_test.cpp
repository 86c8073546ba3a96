// The real program on a workstation attached to a directory server (slapd),
// a Kerberos realm (MIT) and an Active Directory domain (Samba): the user
// types the passwords once, presses Enter, and reads one report. Each line
// must say what the server then accepts: ldapwhoami for the directory,
// kinit for the realm, an LDAPS bind for the domain. A machine that cannot
// run a domain controller runs the directory and the realm alone.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <vector>

#include "child_process.h"
#include "listeners.h"
#include "mit_realm.h"
#include "run_change.h"
#include "samba_domain.h"
#include "slapd_fixture.h"

namespace kelvora_test {
namespace {

using Lines = std::vector<std::string>;

const std::string quick = "connect_timeout = 1\nanswer_timeout = 1\n";
// The domain controller, slower than the others under a loaded machine.
const std::string steady = "connect_timeout = 2\nanswer_timeout = 4\n";
const std::string kOld = "Old.Pass1";

std::string server_table(const std::string& name, const std::string& kind, const std::string& fields) {
    return "\n[[servers]]\nname = \"" + name + "\"\nkind = \"" + kind + "\"\n" + fields;
}

// A minute for a whole run: the domain controller is slow to start a change.
const ChangeRun kPatient{.timeout_seconds = 60};

// The users of every server: one per case of the table, and alice.
const Lines kUsers = {"alice", "short", "again", "wrong", "young"};

class ProgramOnThreeKinds : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_slapd.start(slapd_options(), error)) << error;
        ASSERT_TRUE(m_realm.start(RealmOptions{}, error)) << error;
        ASSERT_TRUE(m_realm.kadmin("addpol -minlength 8 -minlife 3600 young"));
        for (const std::string& user : kUsers)
            ASSERT_TRUE(m_realm.add_user(user, kOld, user == "young" ? "-policy young" : ""));
        m_without_domain = samba_unavailable();
        if (!m_without_domain.empty()) {
            std::printf("without the Active Directory domain: %s\n", m_without_domain.c_str());
            return;
        }
        std::vector<DomainUser> users;
        for (const std::string& user : kUsers)
            users.push_back({.name = user, .password = kOld, .young = user == "young"});
        ASSERT_TRUE(m_domain.start(users, error)) << error;
    }

    // At least 8 characters and a history of 3; "young" under a policy
    // whose minimum age is a day, her password changed just now.
    SlapdOptions slapd_options() const {
        SlapdOptions o;
        o.suffix = "dc=fs1,dc=test";
        o.min_length = 8;
        o.history = 3;
        for (const std::string& user : kUsers)
            if (user != "young") o.users.push_back({user, kOld, true});
        o.servers = {"FS1", "REALM1", "AD1", "FS2", "REALM2", "AD2", "REALM3"};   // the scan order
        char now[32];
        const std::time_t t = std::time(nullptr);
        std::strftime(now, sizeof now, "%Y%m%d%H%M%SZ", std::gmtime(&t));
        const std::string s = o.suffix;
        o.extra_ldif = "dn: cn=young,ou=policies," + s +
                       "\nobjectClass: organizationalRole\nobjectClass: pwdPolicy\ncn: young\n"
                       "pwdAttribute: userPassword\npwdMinAge: 86400\npwdAllowUserChange: TRUE\n\n"
                       "dn: uid=young,ou=people," +
                       s +
                       "\nobjectClass: inetOrgPerson\nuid: young\ncn: young\nsn: young\nuserPassword: " + kOld +
                       "\npwdPolicySubentry: cn=young,ou=policies," + s + "\npwdChangedTime: " + now + "\n\n";
        return o;
    }

    bool with_domain() const { return m_without_domain.empty(); }

    // FS1 (the directory, home), REALM1 and, when there is one, AD1; more
    // servers appended as given.
    std::string description(const std::string& login, const std::string& more = "",
                            const Lines& more_names = {}) const {
        Lines names = {"FS1", "REALM1"};
        if (with_domain()) names.push_back("AD1");
        names.insert(names.end(), more_names.begin(), more_names.end());
        std::string text = "[workstation]\nhome = \"FS1\"\nlogin = \"" + login + "\"\nattachments = [";
        for (std::size_t i = 0; i < names.size(); ++i)
            text += std::string(i ? ", " : "") + "{ server = \"" + names[i] + "\" }";
        text += "]\n" + server_table("FS1", "directory", m_slapd.toml_fields(quick)) +
                server_table("REALM1", "kerberos", m_realm.toml_fields("principal = \"name@REALM\"\n" + quick));
        if (with_domain()) text += server_table("AD1", "active-directory", m_domain.toml_fields(steady));
        return text + more;
    }

    // The lines of the servers taking part, each "<line> on NAME".
    Lines lines(const std::string& fs1, const std::string& realm1, const std::string& ad1) const {
        Lines out = {fs1 + " on FS1", realm1 + " on REALM1"};
        if (with_domain()) out.push_back(ad1 + " on AD1");
        return out;
    }

    // Which servers now accept the password for the user, e.g. "FS1 REALM1".
    std::string accepting(const std::string& user, const std::string& password) {
        std::string where;
        const std::string dn = m_slapd.user_dn(user);
        if (run_child({"ldapwhoami", "-x", "-H", m_slapd.uri(), "-D", dn, "-w", password}, {}) == 0)
            where += "FS1 ";
        if (m_realm.kinit(user, password)) where += "REALM1 ";
        if (with_domain() && m_domain.can_bind(user, password)) where += "AD1 ";
        return where;
    }

    std::string all() const { return with_domain() ? "FS1 REALM1 AD1 " : "FS1 REALM1 "; }

    SlapdServer m_slapd;
    MitRealm m_realm;
    SambaDomain m_domain;
    std::string m_without_domain;
};

TEST_F(ProgramOnThreeKinds, OneChangeEverywhereAsTyped) {
    const RunResult run = run_change(description("alice"), kOld, "New.Pass9x", kPatient);
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("report"), report(lines("Password Changed", "Password Changed", "Password Changed")));
    EXPECT_EQ(run.exit_status, 0) << run.stderr_text;
    EXPECT_EQ(accepting("alice", "New.Pass9x"), all()) << "the mixed case as typed";
    EXPECT_EQ(accepting("alice", kOld), "");
}

TEST_F(ProgramOnThreeKinds, EachMappedAnswerOfEachKind) {
    struct Case {
        const char* what;
        std::string login, old_password, new_password;
        const char* line;   // on every server
    };
    const Case cases[] = {
        {"too short", "short", kOld, "Sh.1", "Password Too Short"},
        {"the current password again", "again", kOld, kOld, "Password Already Used"},
        {"wrong old password", "wrong", "Bad.Pass1", "New.Pass9x", "Invalid Password"},
        {"unknown user", "nobody", kOld, "New.Pass9x", "User Is Not Valid"},
        {"minimum age not reached", "young", kOld, "New.Pass9x", "You Do Not Have Proper Access"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult run = run_change(description(c.login), c.old_password, c.new_password, kPatient);
        ExpectNoFailures(run);
        EXPECT_EQ(run.first("report"), report(lines(c.line, c.line, c.line))) << run.stderr_text;
        EXPECT_EQ(run.exit_status, 0) << run.stderr_text;
        // More wrong passwords would lock the domain's account out.
        if (c.login == "nobody" || c.login == "wrong") continue;
        EXPECT_EQ(accepting(c.login, c.old_password), all()) << "nothing changed";
        if (c.new_password != c.old_password) {
            EXPECT_EQ(accepting(c.login, c.new_password), "");
        }
    }
    EXPECT_EQ(accepting("wrong", kOld), all()) << "nothing changed";
}

TEST_F(ProgramOnThreeKinds, SilentServersOfEachKindGetTheirLinesAndTheOthersChange) {
    // A directory server and a realm's KDC that accept and never answer:
    // both listed (they accept connections), neither changed. A domain
    // controller that never answers the TLS handshake is not in use, so
    // not listed. A second realm whose password service takes the request
    // and never answers: the change may yet be made there, and the line
    // claims neither.
    ListenerProcess silent;
    std::string error;
    ASSERT_TRUE(silent.start(error)) << error;
    MitRealm second;
    RealmOptions options;
    options.realm = "SECOND.TEST";
    ASSERT_TRUE(second.start(options, error)) << error;
    ASSERT_TRUE(second.add_user("alice", kOld));
    const std::string port = std::to_string(silent.port());
    const std::string more =
        server_table(
            "FS2", "directory",
            "uri = \"ldap://127.0.0.1:" + port + "/\"\nuser_base = \"" + m_slapd.people_base() + "\"\n" + quick) +
        server_table("REALM2", "kerberos",
                     "realm = \"" + m_realm.realm() + "\"\nkdc = \"127.0.0.1:" + port + "\"\n" +
                         "principal = \"name@REALM\"\n" + quick) +
        server_table("AD2", "active-directory",
                     "uri = \"ldaps://127.0.0.1:" + port + "/\"\nuser_base = \"" + std::string(kUsersBase) +
                         "\"\n" + quick) +
        server_table("REALM3", "kerberos",
                     "realm = \"SECOND.TEST\"\nkdc = \"127.0.0.1:" + std::to_string(second.kdc_port()) +
                         "\"\nkpasswd_server = \"127.0.0.1:" + port + "\"\nprincipal = \"name@REALM\"\n" + quick);
    const RunResult run =
        run_change(description("alice", more, {"FS2", "REALM2", "AD2", "REALM3"}), kOld, "New.Pass9x", kPatient);
    ExpectNoFailures(run);
    Lines expected = lines("Password Changed", "Password Changed", "Password Changed");
    expected.push_back("Bindery Is Locked on FS2");
    expected.push_back("Bindery Is Locked on REALM2");
    expected.push_back("Password May Have Changed on REALM3");
    EXPECT_EQ(run.first("report"), report(expected));
    Lines rows = {"FS1", "REALM1"};
    if (with_domain()) rows.push_back("AD1");
    rows.insert(rows.end(), {"FS2", "REALM2", "REALM3"});
    EXPECT_EQ(run.all("row"), rows);
    EXPECT_EQ(run.exit_status, 0) << run.stderr_text;
    EXPECT_EQ(accepting("alice", "New.Pass9x"), all());
    EXPECT_TRUE(second.kinit("alice", kOld)) << "the silent service never passed it on";
}

// A realm that wants three character classes and a domain with its
// complexity rule refuse a long password of lower-case letters: the report
// says it is too simple, never too short. (The home, an embedded server
// without the user, answers as such.)
TEST(ProgramOnPolicies, ClassesAndComplexityReadAsTooSimple) {
    std::string error;
    RealmOptions classes;
    classes.min_classes = 3;
    MitRealm realm;
    ASSERT_TRUE(realm.start(classes, error)) << error;
    ASSERT_TRUE(realm.add_user("alice", kOld));
    const bool with_domain = samba_unavailable().empty();
    SambaDomain domain;
    if (with_domain) {
        DomainOptions complexity;
        complexity.complexity = true;
        ASSERT_TRUE(domain.start({{.name = "alice", .password = kOld}}, error, complexity)) << error;
    }
    std::string text = std::string("[workstation]\nhome = \"FS1\"\nlogin = \"alice\"\nattachments = [") +
                       "{ server = \"FS1\" }, { server = \"REALM1\" }" +
                       (with_domain ? ", { server = \"AD1\" }" : "") +
                       "]\n\n[[servers]]\nname = \"FS1\"\nbindery = [\"FS1\", \"REALM1\", \"AD1\"]\n";
    text += server_table("REALM1", "kerberos", realm.toml_fields("principal = \"name@REALM\"\n" + quick));
    if (with_domain) text += server_table("AD1", "active-directory", domain.toml_fields(steady));
    const RunResult run = run_change(text, kOld, "lowercaseonly", kPatient);
    ExpectNoFailures(run);
    std::string expected = "User Is Not Valid on FS1|Password Too Simple on REALM1|";
    if (with_domain) expected += "Password Too Simple on AD1|";
    EXPECT_EQ(run.first("report"), expected) << run.stderr_text;
    EXPECT_TRUE(realm.kinit("alice", kOld)) << "nothing changed";
}

// Each server is slow to carry out a change (slapd hashes with argon2 for
// about 2 s, kadmind's password-quality module and the domain's check
// password script wait), and a relay loses the link half a second after
// the request reached it; each server goes on and makes the change. Every
// line must say so, and the new password then works everywhere. (The
// domain's user must change her password first, so her change goes
// through the domain's kpasswd, as a realm's does.)
TEST(ProgramOnSlowServers, LinksLostWhileTheServersAreAtWorkReadAsChanged) {
    std::string error;
    SlapdOptions directory;
    directory.min_length = 8;
    directory.slow_hash = true;
    directory.users = {{"alice", kOld, true}};
    directory.servers = {"FS1", "REALM1", "AD1"};
    SlapdServer slapd;
    ASSERT_TRUE(slapd.start(directory, error)) << error;
    RealmOptions realm_options;
    realm_options.slow_change_ms = 1500;
    MitRealm realm;
    ASSERT_TRUE(realm.start(realm_options, error)) << error;
    ASSERT_TRUE(realm.add_user("alice", kOld));
    const bool with_domain = samba_unavailable().empty();
    SambaDomain domain;
    if (with_domain) {
        DomainOptions slow;
        slow.slow_change_ms = 2000;
        slow.complexity = true;   // Samba runs the script only with its complexity rule
        ASSERT_TRUE(domain.start({{.name = "alice", .password = kOld, .must_change = true}}, error, slow))
            << error;
    }
    using Fault = TcpRelay::Fault;
    ListenerProcess to_slapd(slapd.port(), Fault::CutWhenServerStalls, 500);
    ListenerProcess to_kadmind(realm.kpasswd_port(), Fault::CutEveryLinkWhenServerStalls, 300);
    ListenerProcess to_domain(464, Fault::CutEveryLinkWhenServerStalls, 500,
                              with_domain ? domain.address() : "127.0.0.1");
    ASSERT_TRUE(to_slapd.start(error) && to_kadmind.start(error) && to_domain.start(error)) << error;

    std::string text = std::string("[workstation]\nhome = \"FS1\"\nlogin = \"alice\"\nattachments = [") +
                       "{ server = \"FS1\" }, { server = \"REALM1\" }" +
                       (with_domain ? ", { server = \"AD1\" }" : "") + "]\n";
    text += server_table("FS1", "directory",
                         "uri = \"" + to_slapd.uri() + "\"\nuser_base = \"" + slapd.people_base() +
                             "\"\nserver_base = \"" + slapd.servers_base() + "\"\nanswer_timeout = 8\n");
    text +=
        server_table("REALM1", "kerberos",
                     "realm = \"" + realm.realm() + "\"\nkdc = \"127.0.0.1:" + std::to_string(realm.kdc_port()) +
                         "\"\nkpasswd_server = \"127.0.0.1:" + std::to_string(to_kadmind.port()) +
                         "\"\nprincipal = \"name@REALM\"\nanswer_timeout = 4\n");
    if (with_domain)
        text +=
            server_table("AD1", "active-directory",
                         domain.toml_fields("kpasswd_server = \"127.0.0.1:" + std::to_string(to_domain.port()) +
                                            "\"\nconnect_timeout = 2\nanswer_timeout = 6\n"));
    const RunResult run = run_change(text, kOld, "New.Pass9x", kPatient);
    ExpectNoFailures(run);
    std::string expected = "Password Changed on FS1|Password Changed on REALM1|";
    if (with_domain) expected += "Password Changed on AD1|";
    EXPECT_EQ(run.first("report"), expected) << run.stderr_text;
    EXPECT_EQ(run.exit_status, 0) << run.stderr_text;
    EXPECT_TRUE(slapd.can_bind(slapd.user_dn("alice"), "New.Pass9x"));
    EXPECT_TRUE(realm.kinit("alice", "New.Pass9x"));
    if (with_domain) {
        EXPECT_TRUE(domain.can_bind("alice", "New.Pass9x"));
    }
}

}   // namespace
}   // namespace kelvora_test
