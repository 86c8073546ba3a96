// The real program on a workstation attached to three real directory
// servers: the user types the passwords, presses Enter, and reads the report.
// Each server's policy decides its line; binds afterwards show what changed.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>
#include <vector>

#include "directory_test_support.h"
#include "run_change.h"

namespace kelvora_test {
namespace {

using namespace std::chrono_literals;

using Lines = std::vector<std::string>;

// A TOML basic string holding text as it is.
std::string toml_quoted(const std::string& text) {
    std::string q = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') q += '\\';
        q += static_cast<char>(c);
    }
    return q + "\"";
}

// The workstation's description: FS1 is home and lists the servers, all
// three attached; fields[i] is the directory table of FS(i+1).
std::string workstation(const std::string& login, const std::array<std::string, 3>& fields) {
    std::string text = "[workstation]\nhome = \"FS1\"\nlogin = " + toml_quoted(login) +
                       "\nattachments = [{ server = \"FS1\" }, { server = \"FS2\" }, { server = \"FS3\" }]\n";
    for (int i = 0; i < 3; ++i)
        text += "\n[[servers]]\nname = \"FS" + std::to_string(i + 1) + "\"\nkind = \"directory\"\n" + fields[i];
    return text;
}

// The three file servers of directory_test_support.h (FS1 minimum 4 and the
// server list, FS2 minimum 8, FS3 minimum 4 with a history of 3; ALICE with
// ALICE1, CAROL with CAROL1 who may not change hers). Each also holds a
// second alice one level down, in ou=admins, with ADMIN1: a name pasted
// unescaped into a DN could reach her.
class ProgramOnDirectories : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            SlapdOptions o = file_server_options(i + 1);
            const std::string admins = "ou=admins,ou=people," + o.suffix;
            o.extra_ldif = "dn: " + admins + "\nobjectClass: organizationalUnit\nou: admins\n\ndn: uid=alice," +
                           admins + "\nobjectClass: inetOrgPerson\nuid: alice\ncn: alice\nsn: alice\n" +
                           "userPassword: ADMIN1\n\n";
            std::string error;
            ASSERT_TRUE(m_servers[i].start(o, error)) << error;
        }
    }

    SlapdServer& server(int index) { return m_servers[index - 1]; }
    std::string name(int index) const { return "FS" + std::to_string(index); }
    std::string admin_dn(int index) { return "uid=alice,ou=admins," + server(index).people_base(); }

    std::string all_three(const std::string& login) {
        return workstation(
            login, {server(1).toml_fields(quick), server(2).toml_fields(quick), server(3).toml_fields(quick)});
    }

    // Which servers let this entry bind with this password, e.g. "FS1 FS3".
    std::string binding(const std::string& uid, const std::string& password) {
        std::string where;
        for (int i = 1; i <= 3; ++i)
            if (server(i).can_bind(server(i).user_dn(uid), password))
                where += (where.empty() ? "" : " ") + name(i);
        return where;
    }

    // The same for the alice in ou=admins.
    std::string admin_binding(const std::string& password) {
        std::string where;
        for (int i = 1; i <= 3; ++i)
            if (server(i).can_bind(admin_dn(i), password)) where += (where.empty() ? "" : " ") + name(i);
        return where;
    }

    std::array<SlapdServer, 3> m_servers;
};

TEST_F(ProgramOnDirectories, ChangedEverywhereAndOkEndsTheProgram) {
    // Mixed case with a Latin-1 é: the servers get it exactly as typed,
    // as UTF-8.
    RunResult run = run_change(all_three("alice"), "ALICE1", "Mixed.Case9\xe9");
    ExpectNoFailures(run);
    EXPECT_EQ(run.all("row"), Lines({"FS1", "FS2", "FS3"}));
    EXPECT_EQ(run.first("report"),
              report({"Password Changed on FS1", "Password Changed on FS2", "Password Changed on FS3"}));
    EXPECT_EQ(run.first("captions"), "OK");
    EXPECT_EQ(run.all("change"), Lines({"ALICE 0x0000", "ALICE 0x0000", "ALICE 0x0000"}))
        << "the name reaches the library upper-cased, once per server";
    EXPECT_EQ(run.exit_status, 0) << run.stderr_text;
    EXPECT_EQ(run.first("after focus"), "") << "OK must end the program";
    EXPECT_EQ(binding("alice", "Mixed.Case9\xc3\xa9"), "FS1 FS2 FS3");
    EXPECT_EQ(binding("alice", "MIXED.CASE9\xc3\x89"), "") << "not upper-cased";
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(server(i).whoami(server(i).user_dn("alice"), "Mixed.Case9\xc3\xa9"),
                  "dn:" + server(i).user_dn("alice"));
    EXPECT_EQ(binding("alice", "ALICE1"), "") << "the old password still binds";
    EXPECT_EQ(admin_binding("ADMIN1"), "FS1 FS2 FS3");
}

TEST_F(ProgramOnDirectories, TooShortOnOneServerAndTryAgainGoesOn) {
    RunResult run = run_change(all_three("ALICE"), "ALICE1", "short6", {.answer = Answer::TryAgain});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("report"),
              report({"Password Changed on FS1", "Password Too Short on FS2", "Password Changed on FS3"}));
    EXPECT_EQ(run.first("captions"), "OK | Try Again");
    EXPECT_EQ(run.first("after focus"), "OldPasswordEdit") << "Try Again must keep the program running";
    EXPECT_EQ(run.first("after alert"), "no");
    EXPECT_EQ(run.exit_status, 0) << run.stderr_text;
    EXPECT_EQ(binding("alice", "short6"), "FS1 FS3");
    EXPECT_EQ(binding("alice", "ALICE1"), "FS2");
}

TEST_F(ProgramOnDirectories, EarlierPasswordIsAlreadyUsedWhereHistoryIsKept) {
    // Two changes through the library first, so that FS3 remembers FIRSTPW99.
    for (int i = 1; i <= 3; ++i) {
        auto transport = directory_transport(name(i), server(i).toml_fields(quick));
        ASSERT_TRUE(transport && transport->in_use());
        ASSERT_EQ(hex(transport->change_password("ALICE", OT_USER, "ALICE1", "FIRSTPW99")), "0x0000") << name(i);
        ASSERT_EQ(hex(transport->change_password("ALICE", OT_USER, "FIRSTPW99", "SECONDPW9")), "0x0000")
            << name(i);
    }
    RunResult run = run_change(all_three("ALICE"), "SECONDPW9", "FIRSTPW99");
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("report"),
              report({"Password Changed on FS1", "Password Changed on FS2", "Password Already Used on FS3"}));
    EXPECT_EQ(run.first("captions"), "OK | Try Again");
    EXPECT_EQ(run.exit_status, 0) << run.stderr_text;
    EXPECT_EQ(binding("alice", "FIRSTPW99"), "FS1 FS2");
    EXPECT_EQ(binding("alice", "SECONDPW9"), "FS3");
}

TEST_F(ProgramOnDirectories, RefusedEverywhereChangesNothing) {
    struct Case {
        const char* what;
        std::string login, old_password;
        const char* line;   // on every server
    };
    const Case cases[] = {
        {"wrong old password", "ALICE", "wrong1", "Invalid Password on "},
        {"user without the right to change", "CAROL", "CAROL1", "You Do Not Have Proper Access on "},
        {"user unknown everywhere", "NOBODY", "ALICE1", "User Is Not Valid on "},
        {"the old password in another case: sent as typed", "ALICE", "alice1", "Invalid Password on "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult run = run_change(all_three(c.login), c.old_password, "goodpass9");
        ExpectNoFailures(run);
        EXPECT_EQ(run.first("report"), report({c.line + name(1), c.line + name(2), c.line + name(3)}));
        EXPECT_EQ(run.first("captions"), "OK | Try Again");
        EXPECT_EQ(run.exit_status, 0) << run.stderr_text;
    }
    EXPECT_EQ(binding("alice", "ALICE1"), "FS1 FS2 FS3");
    EXPECT_EQ(binding("carol", "CAROL1"), "FS1 FS2 FS3");
    EXPECT_EQ(binding("alice", "goodpass9") + binding("carol", "goodpass9"), "");
}

TEST_F(ProgramOnDirectories, ServerStoppedAfterStartUpGetsItsLineWhileTheOthersChange) {
    // The step runs in the program's process, after start-up has attached
    // all three: it stops FS2's slapd and, as that slapd is not this
    // process's child for stop() to wait on, waits until its port is closed.
    SlapdServer& fs2 = server(2);
    const int port = fs2.port();
    Step stop_fs2 = [&fs2, port](Script& s) {
        fs2.stop();
        s.check(eventually([port] { return !accepts("127.0.0.1", port); }, 5s, 10ms), "FS2 stopped");
    };
    RunResult run = run_change(all_three("ALICE"), "ALICE1", "goodpass9", {.before = stop_fs2});
    ExpectNoFailures(run);
    EXPECT_EQ(run.all("row"), Lines({"FS1", "FS2", "FS3"})) << "FS2 was listed before it stopped";
    EXPECT_EQ(run.first("report"),
              report({"Password Changed on FS1", "Bindery Is Locked on FS2", "Password Changed on FS3"}));
    EXPECT_EQ(run.all("change"), Lines({"ALICE 0x0000", "ALICE " + hex(NWE_CONN_DROPPED), "ALICE 0x0000"}));
    EXPECT_EQ(run.first("captions"), "OK | Try Again");
    EXPECT_EQ(run.exit_status, 0) << run.stderr_text;
    EXPECT_TRUE(server(1).can_bind(server(1).user_dn("alice"), "goodpass9"));
    EXPECT_TRUE(server(3).can_bind(server(3).user_dn("alice"), "goodpass9"));
}

TEST_F(ProgramOnDirectories, ThirdServerThatNeverAnswersGetsItsLineAndTheOthersChange) {
    ListenerProcess silent;
    std::string error;
    ASSERT_TRUE(silent.start(error)) << error;
    const std::string silent_fields = "uri = \"ldap://127.0.0.1:" + std::to_string(silent.port()) +
                                      "/\"\nuser_base = \"" + server(3).people_base() + "\"\n" + quick;
    const std::string description =
        workstation("ALICE", {server(1).toml_fields(quick), server(2).toml_fields(quick), silent_fields});
    // The run's own time limit catches a change that waits for ever.
    RunResult run = run_change(description, "ALICE1", "goodpass9");
    ExpectNoFailures(run);
    EXPECT_EQ(run.all("row"), Lines({"FS1", "FS2", "FS3"})) << "it accepts connections, so it is in use";
    EXPECT_EQ(run.first("report"),
              report({"Password Changed on FS1", "Password Changed on FS2", "Bindery Is Locked on FS3"}));
    EXPECT_EQ(run.first("captions"), "OK | Try Again");
    EXPECT_EQ(run.exit_status, 0) << run.stderr_text;
    EXPECT_GE(silent.stop(), 1u) << "connections it accepted";
    EXPECT_EQ(binding("alice", "goodpass9"), "FS1 FS2");
    EXPECT_TRUE(server(3).can_bind(server(3).user_dn("alice"), "ALICE1")) << "the real FS3 was never asked";
}

// The link to FS2, opened at start-up, is closed by its idle timeout while
// the window is open: it is opened afresh, and every line is true.
TEST_F(ProgramOnDirectories, ALinkClosedWhileTheWindowWasOpenIsOpenedAfresh) {
    SlapdOptions o = file_server_options(2);
    o.idle_timeout = 1;
    SlapdServer idle;
    std::string error;
    ASSERT_TRUE(idle.start(o, error)) << error;
    const std::string description = workstation(
        "ALICE", {server(1).toml_fields(quick), idle.toml_fields(quick), server(3).toml_fields(quick)});
    // slapd looks for idle links about once a second.
    Step wait = [](Script&) { std::this_thread::sleep_for(3500ms); };
    RunResult run = run_change(description, "ALICE1", "Fresh.Link9", {.before = wait});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("report"),
              report({"Password Changed on FS1", "Password Changed on FS2", "Password Changed on FS3"}));
    EXPECT_EQ(run.exit_status, 0) << run.stderr_text;
    EXPECT_TRUE(idle.can_bind(idle.user_dn("alice"), "Fresh.Link9"));
}

// FS2's change is answered falsely (success, nothing changed), FS3's
// request is lost on a link that stays silent: neither may read "Password
// Changed", and FS3's line claims neither outcome.
TEST_F(ProgramOnDirectories, FalseAndLostAnswersGiveTrueLines) {
    ListenerProcess false_success(server(2).port(), TcpRelay::Fault::FalseSuccess);
    ListenerProcess lost(server(3).port(), TcpRelay::Fault::RequestLost);
    std::string error;
    ASSERT_TRUE(false_success.start(error)) << error;
    ASSERT_TRUE(lost.start(error)) << error;
    auto through = [](const ListenerProcess& relay, SlapdServer& s) {
        return "uri = \"" + relay.uri() + "\"\nuser_base = \"" + s.people_base() + "\"\n" + quick;
    };
    const std::string description = workstation(
        "ALICE", {server(1).toml_fields(quick), through(false_success, server(2)), through(lost, server(3))});
    RunResult run = run_change(description, "ALICE1", "Settled.99");
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("report"),
              report({"Password Changed on FS1", "Bindery Is Locked on FS2", "Password May Have Changed on FS3"}));
    EXPECT_EQ(run.first("captions"), "OK | Try Again");
    EXPECT_EQ(run.exit_status, 0) << run.stderr_text;
    EXPECT_EQ(binding("alice", "Settled.99"), "FS1");
}

TEST_F(ProgramOnDirectories, NamesWithMetacharactersReachNoOtherEntry) {
    // Each name, pasted unescaped into a DN or a search filter, would reach
    // ALICE or the alice in ou=admins, whose password is typed as the old one.
    struct Case {
        std::string login, old_password;
        const char* line;   // on every server
    };
    const Case cases[] = {
        {"*)(uid=*", "ALICE1", "Wildcard's Are Invalid on "},
        {"alice,ou=admins", "ADMIN1", "User Is Not Valid on "},
        {"alic\\45", "ALICE1", "User Is Not Valid on "},              // a DN escape for "E"
        {"alic\\45)(uid=alice", "ALICE1", "User Is Not Valid on "},   // a filter that would find ALICE
        {"alice+cn=alice", "ALICE1", "User Is Not Valid on "},        // a second value of the RDN
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("name \"" + c.login + "\"");
        RunResult run = run_change(all_three(c.login), c.old_password, "taken999");
        ExpectNoFailures(run);
        EXPECT_EQ(run.first("report"), report({c.line + name(1), c.line + name(2), c.line + name(3)}));
        EXPECT_EQ(run.exit_status, 0) << run.stderr_text;
    }
    EXPECT_EQ(binding("alice", "ALICE1"), "FS1 FS2 FS3");
    EXPECT_EQ(admin_binding("ADMIN1"), "FS1 FS2 FS3");
    EXPECT_EQ(binding("carol", "CAROL1"), "FS1 FS2 FS3");
    EXPECT_EQ(binding("alice", "taken999") + admin_binding("taken999"), "");
}

}   // namespace
}   // namespace kelvora_test
