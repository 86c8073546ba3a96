// The store against other processes: a second user swapping folders under
// the demo copy while the library starts, and stores killed half-way.
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "child_process.h"
#include "network_fixture.h"

namespace {

using nwtest::NetworkTest;

// A user made for the test and removed afterwards; needs root.
class SecondUser {
public:
    SecondUser() : m_name("kvrace" + std::to_string(::getpid())) {
        if (::geteuid() != 0 || ::access("/usr/sbin/useradd", X_OK) != 0) return;
        // Another useradd may hold the lock for a while.
        m_made = tried({"/usr/sbin/useradd", "-M", "-N", "-s", "/usr/sbin/nologin", m_name});
        if (const passwd* pw = m_made ? ::getpwnam(m_name.c_str()) : nullptr) {
            m_uid = pw->pw_uid;
            m_gid = pw->pw_gid;
        }
    }
    ~SecondUser() {
        if (m_made) tried({"/usr/sbin/userdel", m_name});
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
    // Whether the command succeeds within two seconds of tries.
    static bool tried(const std::vector<std::string>& argv) {
        return kelvora_test::eventually([&] { return kelvora_test::run_child(argv, {}) == 0; },
                                        std::chrono::seconds(2), std::chrono::milliseconds(100));
    }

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

    static void stop(pid_t pid) { kelvora_test::stop_child(pid); }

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

// Waits up to two seconds for a file whose name holds part to be created in
// the folder watched by fd.
bool wait_for_creation(int fd, std::string_view part) {
    alignas(inotify_event) char buffer[4096];
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
         std::chrono::steady_clock::now() < deadline;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && std::string_view(event->name).find(part) != std::string_view::npos) return true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return false;
}

// Stores killed half-way, between writing the temporary file and renaming
// it, leave nothing behind once the next change is stored.
TEST_F(NetworkTest, KilledStoresLeaveNothingAfterTheNextChange) {
    // Long enough that writing and flushing it takes a while.
    write_description(std::string(nwtest::kOneServer) + "# " + std::string(400000, '.') + "\n");
    int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, m_dir.c_str(), IN_CREATE), 0);
    std::size_t kills_leaving_one = 0;
    for (int i = 0; i < 20; ++i) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::testing::internal::CaptureStderr();
            for (;;) {
                if (NWCALLSINIT(nullptr, nullptr) != NWE_OK) ::_exit(1);
                NWCHANGEOBJECTPASSWORD(1, "GUEST", OT_USER, "DEMO", "OTHER");
                NWCHANGEOBJECTPASSWORD(1, "GUEST", OT_USER, "OTHER", "DEMO");
            }
        }
        bool seen = wait_for_creation(watch, ".new-");
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ASSERT_TRUE(seen) << "a store began";
        std::size_t left = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir))
            left += entry.path().filename().string().starts_with("network.toml.new-") ? 1 : 0;
        kills_leaving_one += left > 0 ? 1 : 0;   // the next store removes it
    }
    ::close(watch);
    RecordProperty("kills_that_left_a_temporary_file", static_cast<int>(kills_leaving_one));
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
