// Certificates are verified whatever the user's environment and ldaprc
// say: LDAPTLS_REQCERT=never and a ~/.ldaprc with TLS_REQCERT never (and CA
// files of their own) change nothing. libldap reads both once per process,
// so each case runs the library in a fresh process of this executable with
// a private HOME.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "directory_test_support.h"
#include "hash.h"
#include "nwcalls.h"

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

// Runs the child case with this environment added to the test's own (less
// its LDAP settings, HOME and the library's variables); its standard error
// goes to stderr_path. Returns the codes it wrote, "init change", or why
// there are none.
std::string run_child_case(const std::vector<std::string>& variables, const std::string& result,
                           const std::string& stderr_path) {
    std::vector<std::string> environment(variables);
    environment.push_back(std::string(kChildVariable) + "=" + result);
    write_text(result, "");
    write_text(stderr_path, "");
    const int status = run_child({"/proc/self/exe", "--gtest_filter=DirectoryTlsChild.ChangeOnFs2"},
                                 {.environment = environment,
                                  .log = stderr_path,
                                  .output = "/dev/null",
                                  .unset = {"LDAP*", "HOME", "NWCALLS_*"}});
    const std::string codes = read_text(result);
    return codes.empty() ? "no codes, exit status " + std::to_string(status) : codes;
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
            run_child_case({"HOME=" + m_dir.path(), "LDAPTLS_REQCERT=never", "LDAPTLS_CACERT=" + m_ca.ca_file,
                            "NWCALLS_CONFIG=" + m_dir.file("network.toml"), "XDG_STATE_HOME=" + m_dir.path()},
                           m_dir.file("result"), m_dir.file("stderr"));
        stderr_text = read_text(m_dir.file("stderr"));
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
        EXPECT_EQ(change_with(c.ca_line, stderr_text), c.codes) << stderr_text;
        EXPECT_TRUE(m_server.can_bind(m_server.user_dn("alice"), "ALICE1")) << "the password was changed";
    }
}

TEST_F(DirectoryTlsSettings, ACaFileThatDoesNotLoadIsABadDescription) {
    std::string stderr_text;
    EXPECT_EQ(change_with("ca_file = \"" + m_dir.file("garbage.pem") + "\"\n", stderr_text), "0x88FF 0xFFFF");
    EXPECT_NE(stderr_text.find("servers[2].ca_file: cannot be loaded"), std::string::npos) << stderr_text;
    EXPECT_TRUE(m_server.can_bind(m_server.user_dn("alice"), "ALICE1"));
}

TEST_F(DirectoryTlsSettings, TheServersOwnCaStillWorks) {
    std::string stderr_text;
    EXPECT_EQ(change_with("ca_file = \"" + m_ca.ca_file + "\"\n", stderr_text), "0x0000 0x0000") << stderr_text;
    EXPECT_TRUE(m_server.can_bind(m_server.user_dn("alice"), "Leaked.Pass9"));
}

}   // namespace
}   // namespace kelvora_test
