// Certificates are verified whatever the user's environment and ldaprc
// say: LDAPTLS_REQCERT=never and a ~/.ldaprc with TLS_REQCERT never (and CA
// files of their own) change nothing. libldap reads both once per process,
// so each case runs the library in a fresh process of this executable with
// a private HOME.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "directory_test_support.h"
#include "hash.h"
#include "nwcalls.h"

extern char** environ;

namespace kelvora_test {
namespace {

constexpr const char* kChildVariable = "KELVORA_TLS_CHILD_RESULT";

// The child's half: started by the cases below with the description in
// NWCALLS_CONFIG; starts the library and changes ALICE's password on FS2,
// writing the two completion codes into the result file.
TEST(DirectoryTlsChild, ChangeOnFs2) {
    const char* result = std::getenv(kChildVariable);
    if (result == nullptr) GTEST_SKIP() << "run by DirectoryTlsSettings in a process of its own";
    const NWCCODE init = NWCALLSINIT(nullptr, nullptr);
    NWCCODE change = 0xFFFF;
    NWCONN_HANDLE handle = 0;
    if (init == 0 && NWGETCONNECTIONHANDLE("FS2", 0, &handle, nullptr) == 0)
        change = NWCHANGEOBJECTPASSWORD(handle, "ALICE", OT_USER, "ALICE1", "Leaked.Pass9");
    std::ofstream(result) << hex(init) << " " << hex(change);
}

std::string read_all(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the child case with this environment added; its standard error goes
// to stderr_path. Returns the codes it wrote, "init change".
std::string run_child(const std::vector<std::string>& variables, const std::string& result,
                      const std::string& stderr_path) {
    std::vector<std::string> env(variables);
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("LDAP", 0) != 0 && entry.rfind("HOME=", 0) != 0 && entry.rfind("NWCALLS_", 0) != 0)
            env.push_back(entry);
    }
    env.push_back(std::string(kChildVariable) + "=" + result);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", filter = "--gtest_filter=DirectoryTlsChild.ChangeOnFs2";
    char* argv[] = {self.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return "not started";
    int status = 0;
    waitpid(pid, &status, 0);
    return read_all(result);
}

class DirectoryTlsSettings : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_ca.make(m_ca_dir.path(), error)) << error;
        ASSERT_TRUE(m_other_ca.make(m_other_dir.path(), error)) << error;
        SlapdOptions o = file_server_options(2);
        o.tls = &m_ca;
        ASSERT_TRUE(m_server.start(o, error)) << error;
        // The user's own settings: no verification, and the server's CA
        // named as theirs.
        m_dir.write(".ldaprc", "TLS_REQCERT never\nTLS_CACERT " + m_ca.ca_file + "\n");
        m_dir.write("garbage.pem", "-----BEGIN CERTIFICATE-----\nnot a certificate\n-----END CERTIFICATE-----\n");
    }

    // Home is an embedded server; FS2 the TLS slapd with these extra fields.
    std::string change_with(const std::string& ca_line, std::string& stderr_text) {
        const std::optional<std::string> hash = nwcalls::make_hash("DEMO");
        const std::string description =
            "[workstation]\nhome = \"HOME\"\nlogin = \"ALICE\"\n"
            "attachments = [{ server = \"HOME\" }, { server = \"FS2\" }]\n\n"
            "[[servers]]\nname = \"HOME\"\nusers = [{ name = \"ALICE\", hash = \"" +
            hash.value_or("") + "\" }]\n\n[[servers]]\nname = \"FS2\"\nkind = \"directory\"\nuri = \"" +
            m_server.uri() + "\"\nstart_tls = true\nuser_base = \"" + m_server.people_base() + "\"\n" + ca_line +
            quick;
        m_dir.write("network.toml", description);
        const std::string codes =
            run_child({"HOME=" + m_dir.path(), "LDAPTLS_REQCERT=never", "LDAPTLS_CACERT=" + m_ca.ca_file,
                       "NWCALLS_CONFIG=" + m_dir.file("network.toml"), "XDG_STATE_HOME=" + m_dir.path()},
                      m_dir.file("result"), m_dir.file("stderr"));
        stderr_text = read_all(m_dir.file("stderr"));
        return codes;
    }

    TempDir m_ca_dir, m_other_dir, m_dir;
    TestCa m_ca, m_other_ca;
    SlapdServer m_server;
};

TEST_F(DirectoryTlsSettings, UntrustedCertificatesNeverGetThePassword) {
    struct Case {
        const char* what;
        std::string ca_line, codes;
    };
    const Case cases[] = {
        {"ca_file of another CA", "ca_file = \"" + m_other_ca.ca_file + "\"\n", "0x0000 0x88FE"},
        {"no ca_file: the system's CAs, not the user's", "", "0x0000 0x88FE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string stderr_text;
        EXPECT_EQ(c.codes, change_with(c.ca_line, stderr_text)) << stderr_text;
        EXPECT_TRUE(m_server.can_bind(m_server.user_dn("alice"), "ALICE1")) << "the password was changed";
    }
}

TEST_F(DirectoryTlsSettings, ACaFileThatDoesNotLoadIsABadDescription) {
    std::string stderr_text;
    EXPECT_EQ("0x88FF 0xFFFF", change_with("ca_file = \"" + m_dir.file("garbage.pem") + "\"\n", stderr_text));
    EXPECT_NE(std::string::npos, stderr_text.find("servers[2].ca_file: cannot be loaded")) << stderr_text;
    EXPECT_TRUE(m_server.can_bind(m_server.user_dn("alice"), "ALICE1"));
}

TEST_F(DirectoryTlsSettings, TheServersOwnCaStillWorks) {
    std::string stderr_text;
    EXPECT_EQ("0x0000 0x0000", change_with("ca_file = \"" + m_ca.ca_file + "\"\n", stderr_text)) << stderr_text;
    EXPECT_TRUE(m_server.can_bind(m_server.user_dn("alice"), "Leaked.Pass9"));
}

}   // namespace
}   // namespace kelvora_test
