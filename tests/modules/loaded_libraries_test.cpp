// The directory transport's libraries (libldap, its TLS stack, SASL) are in
// the program's memory only when its description names a directory server.
// The test program itself links none of them, so what its child has mapped
// is what the program loaded.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "program_runner.h"

namespace {

// The libraries of a directory transport among the mapped files of the
// running process, joined with " ".
std::string directory_libraries_mapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line, found;
    for (const char* library : {"libldap", "liblber", "libgnutls", "libsasl2", "/directory.so"}) {
        maps.clear();
        maps.seekg(0);
        while (std::getline(maps, line)) {
            if (line.find(library) != std::string::npos) {
                found += (found.empty() ? "" : " ") + std::string(library);
                break;
            }
        }
    }
    return found;
}

// A loopback port with nothing listening: bound, never listened on, closed.
int closed_port() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), size);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    close(s);
    return ntohs(a.sin_port);
}

// The embedded home server FS1 with one user, and FS2 a directory server
// that does not answer.
std::string with_directory_server() {
    return "[workstation]\nhome = \"FS1\"\nlogin = \"GUEST\"\n"
           "attachments = [{ server = \"FS1\" }, { server = \"FS2\" }]\n\n"
           "[[servers]]\nname = \"FS1\"\nbindery = [\"FS1\", \"FS2\"]\n"
           "users = [{ name = \"GUEST\", hash = \"" +
           HashPassword("DEMO") +
           "\" }]\n\n"
           "[[servers]]\nname = \"FS2\"\nkind = \"directory\"\nuri = \"ldap://127.0.0.1:" +
           std::to_string(closed_port()) + "/\"\nuser_base = \"ou=people,dc=example\"\n";
}

RunResult run_noting_libraries(const RunOptions& options) {
    return RunProgram(options, {[](Script& s) {
                                    s.note("main window", s.main() != 0 ? "yes" : "no");
                                    s.note("alert", s.alert().text());
                                    s.note("rows", std::to_string(s.list_rows().size()));
                                    s.note("libraries", directory_libraries_mapped());
                                },
                                [](Script& s) { s.key(VK_ESCAPE); }});
}

TEST(LoadedLibraries, EmbeddedServersOnlyLoadNoDirectoryLibrary) {
    TempDir dir;
    RunOptions options;
    options.state_dir = dir.file("state");   // the demo network
    RunResult run = run_noting_libraries(options);
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("main window"), "yes") << run.stderr_text;
    EXPECT_EQ(run.first("rows"), "3");
    EXPECT_EQ(run.first("libraries"), "");
}

TEST(LoadedLibraries, ADirectoryServerLoadsTheModuleOrIsRefused) {
    TempDir dir;
    dir.write("network.toml", with_directory_server());
    RunOptions options;
    options.config_path = dir.file("network.toml");
    options.state_dir = dir.file("state");
    RunResult run = run_noting_libraries(options);
    ExpectNoFailures(run);
    if (KELVORA_LDAP) {
        // FS2 does not answer: attached but not in use, so not listed.
        EXPECT_EQ(run.first("main window"), "yes") << run.stderr_text;
        EXPECT_EQ(run.first("rows"), "1");
        EXPECT_EQ(run.first("libraries"), "libldap liblber libgnutls libsasl2 /directory.so");
    } else {
        EXPECT_EQ(run.first("main window"), "no");
        EXPECT_EQ(run.first("alert"), "Cannot Initialize Network");
        EXPECT_NE(
            run.stderr_text.find("servers[2].kind: \"directory\" cannot be used: this library was built without "
                                 "directory support"),
            std::string::npos)
            << run.stderr_text;
        EXPECT_EQ(run.first("libraries"), "");
    }
}

}   // namespace
