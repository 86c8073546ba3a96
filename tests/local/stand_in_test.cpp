// What passwd does not do on demand, from the stand-in (stand_in_passwd.c)
// in its place: a real account made for each case, its password changed
// through the library by a process running as that user.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "answers.h"
#include "hex_code.h"
#include "local_change.h"
#include "local_user.h"
#include "nwcalls.h"
#include "stand_in.h"
#include "temp_dir.h"

namespace kelvora_test {
namespace {

// The stand-in, copied into the user's home, in the place of passwd.
void use_stand_in(const LocalUser& user, const std::string& mode) {
    const std::string path = user.home() + "/stand-in-passwd";
    std::filesystem::copy_file(STAND_IN_PASSWD, path, std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(::chown(path.c_str(), user.uid(), static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    user.write_file("stand-in-mode", mode + "\n");
    stand_in_passwd = path;
}

// What passwd does not do on demand: stop answering, ask for something
// else, leave echo on, or say it changed the password and fail. Each is
// ended by its PID (the stand-in ignores SIGTERM, SIGHUP and SIGINT) and
// none reads as a change; passwd was started as it should be.
TEST(LocalAccount, APasswdThatStopsIsEndedAndNeverReadsAsAChange) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make the account";
    struct Case {
        const char* mode;
        NWCCODE code;
    };
    const Case cases[] = {
        // Silent after the retyped new password: whether the change was
        // made cannot be known, and the shadow file never shows it.
        {"silent", NWE_OUTCOME_UNKNOWN},
        // Silent before anything was asked: nothing can have changed.
        {"mute", nwcalls::NWE_SERVER_BUSY},
        {"odd", NWE_PASSWORD_NOT_ACCEPTED},
        // Echo on: the password would come back in its words, which reach
        // standard error; it is never sent.
        {"echo", NWE_PASSWORD_NOT_ACCEPTED},
        {"forged", NWE_PASSWORD_NOT_ACCEPTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        LocalUser user(kOld);
        ASSERT_TRUE(user.made());
        use_stand_in(user, c.mode);
        const Change change = change_as(user, kOld, kNew, "answer_timeout = 1\n");
        EXPECT_EQ(hex(c.code), hex(change.code)) << change.said;
        EXPECT_EQ(std::string::npos, change.said.find(kOld)) << change.said;
        EXPECT_EQ(std::string::npos, change.said.find(kNew)) << change.said;
        EXPECT_EQ(user.processes(), "") << "the stand-in outlived the change";
        EXPECT_EQ(
            "environment:LC_ALL=C PATH=/usr/sbin:/usr/bin:/sbin:/bin \ndescriptors: 0 1 2\n"
            "session leader: yes\ncontrolling terminal: yes\n",
            user.read_file("stand-in-seen"));
        EXPECT_TRUE(user.shadow_holds(kOld));
    }
}

// A passwd that cannot be run leaves the account out at start, saying why.
TEST(LocalAccount, NoPasswdLeavesTheAccountOutSayingWhy) {
    ::TempDir dir;
    dir.write("network.toml", network("ALICE", ""));
    ::setenv("NWCALLS_CONFIG", dir.file("network.toml").c_str(), 1);
    stand_in_passwd = dir.file("no-such-passwd");
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(hex(NWE_OK), hex(NWCALLSINIT(nullptr, nullptr)));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "nwcalls: WORKSTATION: left out at start: " + dir.file("no-such-passwd") + " cannot be run\n");
    NWCONN_HANDLE handle = 0;
    ASSERT_EQ(hex(NWE_OK), hex(NWGETCONNECTIONHANDLE("WORKSTATION", 0, &handle, nullptr)));
    EXPECT_EQ(NWISIDINUSE(handle), 0) << "not listed";
}

}   // namespace
}   // namespace kelvora_test
