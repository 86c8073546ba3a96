// A server the description attaches that start-up leaves out (unreachable,
// a certificate that fails verification, a realm none of whose KDCs
// answers) is not listed, and one line naming it and the reason goes to
// standard error and to the system log. The start runs in a child process
// with a mount namespace of its own, whose /dev/log is the test's socket,
// so that the machine's log is never written.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>

#include "directory_test_support.h"
#include "nwcalls.h"
#include "text_search.h"

namespace kelvora_test {
namespace {

using kelvora_test::occurrences;

// In a fresh mount namespace: /dev a tmpfs whose entries link to the real
// ones, and /dev/log a datagram socket bound by the caller. False when the
// namespace cannot be had (no privilege).
bool private_dev_log(const std::string& work, int& log_socket) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    const std::string real = work + "/dev";
    if (mkdir(real.c_str(), 0755) != 0 || mount("/dev", real.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
        mount("none", "/dev", "tmpfs", 0, "mode=755") != 0)
        return false;
    if (DIR* d = opendir(real.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' &&
                symlink((real + "/" + e->d_name).c_str(), (std::string("/dev/") + e->d_name).c_str()) != 0)
                return false;
        closedir(d);
    }
    log_socket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/dev/log");
    return log_socket >= 0 && bind(log_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

struct Start {
    std::string code, stderr_text, system_log;
    bool skipped = false;
};

// Starts the requester on the description in a child as described above;
// what it answered, wrote to standard error and logged.
Start start_logged(const std::string& work, const std::string& description) {
    std::ofstream(work + "/network.toml") << description;
    const std::string err = work + "/stderr", log = work + "/syslog", code = work + "/code";
    const int status = run_forked(
        [&] {
            int log_socket = -1;
            if (!private_dev_log(work, log_socket)) return 77;
            const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 2);
            setenv("NWCALLS_CONFIG", (work + "/network.toml").c_str(), 1);
            unsetenv("NWCALLS_SYSTEM_LOG");
            char text[16];
            std::snprintf(text, sizeof text, "0x%04X", NWCALLSINIT(nullptr, nullptr));
            std::ofstream(code) << text;
            std::ofstream out(log);
            char datagram[4096];
            for (ssize_t n; (n = recv(log_socket, datagram, sizeof datagram, 0)) > 0;)
                out << std::string(datagram, static_cast<std::size_t>(n)) << "\n";
            return 0;
        },
        60);
    Start s;
    s.skipped = status == 77;
    s.code = read_text(code);
    s.stderr_text = read_text(err);
    s.system_log = read_text(log);
    return s;
}

TEST(LeftOut, EachServerLeftOutAtStartHasItsLine) {
    TempDir dir, ca_dir, other_dir;
    TestCa ca, other;
    std::string error;
    ASSERT_TRUE(ca.make(ca_dir.path(), error)) << error;
    ASSERT_TRUE(other.make(other_dir.path(), error)) << error;
    SlapdOptions o = file_server_options(1);
    o.tls = &ca;
    SlapdServer slapd;
    ASSERT_TRUE(slapd.start(o, error)) << error;
    const std::string closed = std::to_string(free_loopback_port());
    // FS1, the home, answers; FS2's port is closed; FS3 and AD1 serve a
    // certificate of a CA the description does not trust; REALM1's KDC is
    // not there.
    const std::string base = slapd.people_base();
    const std::string text =
        "[workstation]\nhome = \"FS1\"\nlogin = \"ALICE\"\nattachments = [{ server = \"FS1\" }, { server = "
        "\"FS2\" }, "
        "{ server = \"FS3\" }, { server = \"REALM1\" }, { server = \"AD1\" }]\n"
        "\n[[servers]]\nname = \"FS1\"\nkind = \"directory\"\n" +
        slapd.toml_fields(quick) +
        "\n[[servers]]\nname = \"FS2\"\nkind = \"directory\"\nuri = \"ldap://127.0.0.1:" + closed +
        "/\"\nuser_base = \"" + base + "\"\n" + quick +
        "\n[[servers]]\nname = \"FS3\"\nkind = \"directory\"\nuri = \"" + slapd.uri() +
        "\"\nstart_tls = true\nca_file = \"" + other.ca_file + "\"\nuser_base = \"" + base + "\"\n" + quick +
        "\n[[servers]]\nname = \"REALM1\"\nkind = \"kerberos\"\nrealm = \"R.TEST\"\nkdc = \"127.0.0.1:" + closed +
        "\"\n" + quick + "\n[[servers]]\nname = \"AD1\"\nkind = \"active-directory\"\nuri = \"" + slapd.uri() +
        "\"\nstart_tls = true\nca_file = \"" + other.ca_file + "\"\nuser_base = \"CN=Users,DC=fs1,DC=test\"\n" +
        quick;
    const Start s = start_logged(dir.path(), text);
    if (s.skipped) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(s.code, "0x0000") << s.stderr_text;
    struct Case {
        const char* server;
        const char* reason;
    };
    const Case cases[] = {
        {"FS2", "cannot connect to ldap://127.0.0.1:"},
        {"FS3", "StartTLS with "},
        {"REALM1", "no KDC accepts a TCP connection (127.0.0.1:"},
        {"AD1", "StartTLS with "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        const std::string line = std::string("nwcalls: ") + c.server + ": left out at start: " + c.reason;
        EXPECT_EQ(occurrences(s.stderr_text, line), 1u) << s.stderr_text;
        EXPECT_EQ(occurrences(s.system_log, line), 1u) << s.system_log;
    }
    EXPECT_EQ(occurrences(s.stderr_text, "FS1"), 0u) << "the home answered";
    EXPECT_NE(s.system_log.find("kelvora-lite["), std::string::npos)
        << "under the program's ident: " << s.system_log;
    EXPECT_EQ(occurrences(s.system_log, "left out at start"), 4u) << s.system_log;
}

}   // namespace
}   // namespace kelvora_test
