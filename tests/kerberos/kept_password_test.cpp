// No copy of a typed password outlives its line of the report: a second
// after the report is up, a core dump of the program holds each password
// only where the fields the user typed it into hold it. The realm's
// password service takes the request and never answers, so that the
// change is given up and settled.
//
// The test process never holds the passwords in the clear (the program's
// process is forked from it and would hold its copies too): they are kept
// masked, typed into the program one character at a time, and set on the
// realm by a helper process of their own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "listeners.h"
#include "mit_realm.h"
#include "program_runner.h"
#include "text_search.h"

namespace kelvora_test {
namespace {

using kelvora_test::occurrences;

constexpr char kMask = 0x5A;

// A password kept masked: its clear bytes exist only while unmasked() is
// in use.
struct Masked {
    std::string bytes;
    explicit Masked(std::initializer_list<char> clear) {
        for (char c : clear)
            bytes += static_cast<char>(c ^ kMask);
    }
    char at(std::size_t i) const { return static_cast<char>(bytes[i] ^ kMask); }
    std::string unmasked() const {
        std::string clear;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            clear += at(i);
        return clear;
    }
};

// Typed as the characters of an initializer list, so that the clear text
// is not a literal of the test program either.
const Masked kOld({'Q', 'x', '7', '.', 'V', 'o', 'l', 'd', '.', 'K', 'e', 'p', 't'});
const Masked kNew({'Z', 'q', '9', '.', 'V', 'n', 'e', 'w', '.', 'G', 'o', 'n', 'e'});

// Adds the principal with the old password in a process of its own.
bool add_user_apart(MitRealm& realm, const std::string& name) {
    return run_forked([&] { return realm.add_user(name, kOld.unmasked()) ? 0 : 1; }) == 0;
}

void type_masked(Script& s, const Masked& password) {
    for (std::size_t i = 0; i < password.bytes.size(); ++i)
        s.type(std::string(1, password.at(i)));
}

TEST(KeptPasswords, NoCopyOutlivesTheReport) {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's shadow memory makes a dump take minutes, and its
    // quarantine keeps freed blocks the release build reuses.
    GTEST_SKIP() << "not under AddressSanitizer: the release build runs it";
#endif
    if (access("/usr/bin/gcore", X_OK) != 0) GTEST_SKIP() << "gcore (gdb) is not installed";
    MitRealm realm;
    std::string error;
    ASSERT_TRUE(realm.start(RealmOptions{}, error)) << error;
    ASSERT_TRUE(add_user_apart(realm, "alice"));
    ::TempDir dir;
    ListenerProcess silent;
    ASSERT_TRUE(silent.start(error)) << error;
    // The home is an embedded server without the user: it gets the
    // passwords upper-cased, other bytes than the typed ones, and refuses.
    dir.write("network.toml",
              "[workstation]\nhome = \"FS1\"\nlogin = \"alice\"\nattachments = [{ server = \"FS1\" }, { server = "
              "\"REALM1\" }]\n\n[[servers]]\nname = \"FS1\"\nbindery = [\"FS1\", \"REALM1\"]\n"
              "\n[[servers]]\nname = \"REALM1\"\nkind = \"kerberos\"\nrealm = \"" +
                  realm.realm() + "\"\nkdc = \"127.0.0.1:" + std::to_string(realm.kdc_port()) +
                  "\"\nkpasswd_server = \"127.0.0.1:" + std::to_string(silent.port()) +
                  "\"\nprincipal = \"name@REALM\"\nconnect_timeout = 1\nanswer_timeout = 1\n");
    RunOptions options;
    options.config_path = dir.file("network.toml");
    options.state_dir = dir.file("state");
    const std::string core = dir.file("core");
    std::vector<Step> steps;
    steps.push_back([](Script& s) {
        type_masked(s, kOld);
        s.key(VK_TAB);
        type_masked(s, kNew);
        s.key(VK_TAB);
        type_masked(s, kNew);
        s.key(VK_RETURN);
    });
    steps.push_back([core](Script& s) {
        const AlertView alert = s.alert();
        s.check(alert.shown, "the report is up");
        s.note("report", alert.text());
        sleep(1);
        const std::string pid = std::to_string(getpid());
        s.check(run_child({"gcore", "-o", core, pid}, {.log = core + ".log"}, 30) == 0, "gcore took the dump");
        const std::string bytes = read_text(core + "." + pid);
        s.note("old", std::to_string(occurrences(bytes, kOld.unmasked())));
        s.note("new", std::to_string(occurrences(bytes, kNew.unmasked())));
        s.key(VK_RETURN);
    });
    const RunResult run = RunProgram(options, steps);
    ExpectNoFailures(run);
    EXPECT_NE(run.first("report").find("on REALM1|"), std::string::npos) << run.first("report");
    // Old Password holds the old one, New Password and Retype Password the
    // new one; nothing else may.
    EXPECT_EQ(run.first("old"), "1");
    EXPECT_EQ(run.first("new"), "2");
}

}   // namespace
}   // namespace kelvora_test
