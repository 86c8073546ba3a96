// The store against other processes: a second user swapping folders under
// the demo copy while the library starts, and stores killed half-way.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "network_fixture.h"

namespace {

using nwtest::NetworkTest;

// A user made for the test and removed afterwards; needs root.
class SecondUser {
public:
    SecondUser() : m_name("kvrace" + std::to_string(::getpid())) {
        if (::geteuid() != 0 || ::access("/usr/sbin/useradd", X_OK) != 0) return;
        std::string add = "/usr/sbin/useradd -M -N -s /usr/sbin/nologin " + m_name + " 2>/dev/null";
        for (int attempt = 0; attempt < 20 && !m_made; ++attempt) {   // another useradd may hold the lock
            m_made = std::system(add.c_str()) == 0;
            if (!m_made) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (const passwd* pw = m_made ? ::getpwnam(m_name.c_str()) : nullptr) {
            m_uid = pw->pw_uid;
            m_gid = pw->pw_gid;
        }
    }
    ~SecondUser() {
        for (int attempt = 0; attempt < 20 && m_made; ++attempt) {
            if (std::system(("/usr/sbin/userdel " + m_name + " 2>/dev/null").c_str()) == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    bool made() const { return m_made && m_uid != 0; }

    // Runs body as this user in a child process until it is killed.
    template <typename Body>
    pid_t run(Body body) const {
        pid_t pid = ::fork();
        if (pid == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(m_gid) != 0 || ::setuid(m_uid) != 0) ::_exit(1);
            body();
            ::_exit(0);
        }
        return pid;
    }

private:
    std::string m_name;
    bool m_made = false;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

const char* const kPlanted = R"(
[workstation]
home = "PLANTED"
login = "GUEST"
attachments = [{ server = "PLANTED" }]

[[servers]]
name = "PLANTED"
users = [{ name = "GUEST", hash = "@DEMO@" }]
)";

class SwappedFolder : public NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        ::unsetenv("NWCALLS_CONFIG");
        m_shared = m_dir + "/shared";
        ::chmod(m_dir.c_str(), 0711);
        std::filesystem::create_directory(m_shared);
        ::setenv("XDG_STATE_HOME", (m_shared + "/state").c_str(), 1);
    }

    // The second user keeps swapping "state" for a link to a folder of
    // theirs holding a planted copy, and back.
    pid_t start_swapping(const SecondUser& user) {
        std::string shared = m_shared, planted = nwtest::with_hashes(kPlanted);
        return user.run([=] {
            std::string evil = shared + "/evil", state = shared + "/state", hold = shared + "/hold";
            std::filesystem::create_directories(evil + "/kelvora-lite");
            ::chmod((evil + "/kelvora-lite").c_str(), 0700);
            std::ofstream(evil + "/kelvora-lite/network.toml") << planted;
            ::chmod((evil + "/kelvora-lite/network.toml").c_str(), 0600);
            std::minstd_rand random(42);
            for (;;) {
                bool moved = ::rename(state.c_str(), hold.c_str()) == 0;
                bool linked = ::symlink(evil.c_str(), state.c_str()) == 0;
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 200));
                if (linked) ::unlink(state.c_str());
                if (moved) ::rename(hold.c_str(), state.c_str());
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 200));
            }
        });
    }

    // Starts the library again and again; counts the starts that read the
    // planted copy and those that read the user's own.
    void start_many(int times, int& planted, int& own) {
        planted = own = 0;
        for (int i = 0; i < times; ++i) {
            ::testing::internal::CaptureStderr();
            NWCCODE code = NWCALLSINIT(nullptr, nullptr);
            ::testing::internal::GetCapturedStderr();
            if (code != NWE_OK) continue;
            planted += handle_of("PLANTED") != 0 ? 1 : 0;
            own += handle_of("KELVORA_FS1") != 0 ? 1 : 0;
        }
    }

    static void stop(pid_t pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }

    std::string m_shared;
};

// A folder above the copy that others may write to, not sticky: refused,
// so no start ever reads what the other user swaps in.
TEST_F(SwappedFolder, WritableFolderAboveIsNeverFollowed) {
    SecondUser user;
    if (!user.made()) GTEST_SKIP() << "needs root and useradd";
    ::chmod(m_shared.c_str(), 0777);
    pid_t swapper = start_swapping(user);
    int planted = 0, own = 0;
    start_many(300, planted, own);
    stop(swapper);
    EXPECT_EQ(planted, 0) << "of 300 starts";
    EXPECT_EQ(own, 0) << "the folder is refused";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(NWCALLSINIT(nullptr, nullptr), NWE_REQUESTER_FAILURE);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(m_shared + ": others may rename"), std::string::npos) << said;
}

// A sticky folder like /tmp: the other user cannot move the user's folder,
// and a link they put in its place is never followed.
TEST_F(SwappedFolder, StickyFolderAboveKeepsTheUsersOwnCopy) {
    SecondUser user;
    if (!user.made()) GTEST_SKIP() << "needs root and useradd";
    ::chmod(m_shared.c_str(), 01777);
    ASSERT_EQ(NWCALLSINIT(nullptr, nullptr), NWE_OK) << "the user's own copy is made first";
    pid_t swapper = start_swapping(user);
    int planted = 0, own = 0;
    start_many(300, planted, own);
    stop(swapper);
    EXPECT_EQ(planted, 0) << "of 300 starts";
    EXPECT_EQ(own, 300);
}

// Stores killed at any moment, the write of the temporary file included,
// leave nothing behind once the next change is stored.
TEST_F(NetworkTest, KilledStoresLeaveNothingAfterTheNextChange) {
    write_description(nwtest::kOneServer);
    std::minstd_rand random(7);
    for (int i = 0; i < 60; ++i) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::testing::internal::CaptureStderr();
            for (int round = 0;; ++round) {
                if (NWCALLSINIT(nullptr, nullptr) != NWE_OK) ::_exit(1);
                NWCHANGEOBJECTPASSWORD(1, "GUEST", OT_USER, "DEMO", "OTHER");
                NWCHANGEOBJECTPASSWORD(1, "GUEST", OT_USER, "OTHER", "DEMO");
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 120));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    // One leftover for certain, named as a store names its temporary file.
    std::ofstream(m_config + ".new-Kil1ed") << "half a description";

    ASSERT_EQ(NWCALLSINIT(nullptr, nullptr), NWE_OK) << "the description is whole";
    NWCCODE code = change("FS1", "GUEST", "DEMO", "AFTER");
    if (code == 0xFF) code = change("FS1", "GUEST", "OTHER", "AFTER");
    ASSERT_EQ(code, NWE_OK);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        if (entry.path().filename().string().starts_with("network.toml"))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"network.toml", "network.toml.lock"}));
}

}   // namespace
