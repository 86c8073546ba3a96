// Changes that last: stored before the call returns, under a lock, on a
// fresh copy of the file, and never half-written.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "child_process.h"
#include "network_fixture.h"
#include "store.h"

namespace {

using nwtest::NetworkTest;

// GUEST and ADMIN on FS1; GUEST's password may not be one of its last three.
const char* const kTwoUsers = R"(
# A comment the store keeps.
[workstation]
home = "FS1"
login = "GUEST"
attachments = [{ server = "FS1" }]

[[servers]]
name = "FS1"
bindery = ["FS1"]
USERS
)";

std::string two_users() {
    std::string text = kTwoUsers;
    text.replace(text.find("USERS\n"), 6,
                 "users = [\n  { name = \"GUEST\", hash = \"@DEMO@\", unique = true, history = 2 },\n"
                 "  { name = \"ADMIN\", hash = \"@ROOT@\" },\n]\n");
    return text;
}

std::size_t files_in(const std::string& dir) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

TEST_F(NetworkTest, ChangeHoldsAfterARestart) {
    ASSERT_EQ(start(two_users()), NWE_OK);
    ASSERT_EQ(change("FS1", "GUEST", "DEMO", "SECRET42"), NWE_OK);
    ASSERT_EQ(NWCALLSINIT(nullptr, nullptr), NWE_OK);
    EXPECT_EQ(change("FS1", "GUEST", "DEMO", "OTHER"), 0xFF);
    EXPECT_EQ(change("FS1", "GUEST", "SECRET42", "OTHER"), NWE_OK);
    EXPECT_EQ(change("FS1", "ADMIN", "ROOT", "ROOT2"), NWE_OK) << "the other user is untouched";

    std::string stored = kelvora_test::read_text(m_config);
    EXPECT_EQ(stored.find("SECRET42"), std::string::npos) << "only hashes are stored";
    EXPECT_EQ(stored.find("OTHER"), std::string::npos);
    EXPECT_EQ(nwtest::mode_of(m_config), 0600u);
    EXPECT_EQ(files_in(m_dir), 2u) << "the description and its lock file, no temporary file";
}

TEST_F(NetworkTest, EarlierPasswordsAreRememberedAcrossRestarts) {
    ASSERT_EQ(start(two_users()), NWE_OK);
    ASSERT_EQ(change("FS1", "GUEST", "DEMO", "FIRST"), NWE_OK);
    ASSERT_EQ(change("FS1", "GUEST", "FIRST", "SECOND"), NWE_OK);
    ASSERT_EQ(NWCALLSINIT(nullptr, nullptr), NWE_OK);
    EXPECT_EQ(change("FS1", "GUEST", "SECOND", "SECOND"), 0xD7) << "the current one";
    EXPECT_EQ(change("FS1", "GUEST", "SECOND", "FIRST"), 0xD7);
    EXPECT_EQ(change("FS1", "GUEST", "SECOND", "DEMO"), 0xD7);
    ASSERT_EQ(change("FS1", "GUEST", "SECOND", "THIRD"), NWE_OK);
    EXPECT_EQ(change("FS1", "GUEST", "THIRD", "DEMO"), NWE_OK) << "only the last two earlier ones are kept";
}

TEST_F(NetworkTest, ChangeByAnotherProgramSinceStartIsKept) {
    ASSERT_EQ(start(two_users()), NWE_OK);
    // Another program changes ADMIN's password after this one started.
    std::string text = kelvora_test::read_text(m_config);
    const std::string& root = nwtest::hash_of("ROOT");
    text.replace(text.find(root), root.size(), nwtest::hash_of("ELSEWHERE"));
    std::filesystem::remove(m_config);
    {
        std::ofstream out(m_config);
        out << text;
    }
    ASSERT_EQ(change("FS1", "GUEST", "DEMO", "MINE"), NWE_OK);
    ASSERT_EQ(NWCALLSINIT(nullptr, nullptr), NWE_OK);
    EXPECT_EQ(change("FS1", "ADMIN", "ELSEWHERE", "X"), NWE_OK);
    EXPECT_EQ(change("FS1", "GUEST", "MINE", "Y"), NWE_OK);
}

TEST_F(NetworkTest, TwoProgramsChangingAtOnceBothSurvive) {
    write_description(two_users());
    auto changer = [](const char* user, const char* old_password, const char* new_password) {
        return [=] {
            if (NWCALLSINIT(nullptr, nullptr) != NWE_OK) return 10;
            NWCONN_HANDLE handle = 0;
            NWGETCONNECTIONHANDLE("FS1", 0, &handle, nullptr);
            return static_cast<int>(NWCHANGEOBJECTPASSWORD(handle, user, OT_USER, old_password, new_password));
        };
    };
    pid_t first = ::fork();
    if (first == 0) ::_exit(changer("GUEST", "DEMO", "GUESTNEW")());
    int second_status = kelvora_test::run_forked(changer("ADMIN", "ROOT", "ADMINNEW"));
    int first_status = 0;
    ::waitpid(first, &first_status, 0);
    ASSERT_TRUE(WIFEXITED(first_status));
    EXPECT_EQ(WEXITSTATUS(first_status), 0);
    EXPECT_EQ(second_status, 0);

    ASSERT_EQ(NWCALLSINIT(nullptr, nullptr), NWE_OK);
    EXPECT_EQ(change("FS1", "GUEST", "GUESTNEW", "A"), NWE_OK);
    EXPECT_EQ(change("FS1", "ADMIN", "ADMINNEW", "B"), NWE_OK);
}

class LockWait : public NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        m_saved = nwcalls::lock_wait();
        nwcalls::set_lock_wait(std::chrono::milliseconds(100));
    }
    void TearDown() override {
        nwcalls::set_lock_wait(m_saved);
        NetworkTest::TearDown();
    }
    std::chrono::milliseconds m_saved{};
};

TEST_F(LockWait, ChangeThatCannotHaveTheLockChangesNothing) {
    ASSERT_EQ(start(two_users()), NWE_OK);
    std::string before = kelvora_test::read_text(m_config);
    int holder = ::open((m_config + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(holder, 0);
    // flock locks belong to the open file, so this one keeps the library's
    // own open of the lock file out, as another program's would.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    ::testing::internal::CaptureStderr();
    NWCCODE code = change("FS1", "GUEST", "DEMO", "NEWPASS");
    std::string said = ::testing::internal::GetCapturedStderr();
    ::close(holder);
    EXPECT_EQ(code, NWE_STORE_FAILED);
    EXPECT_EQ(kelvora_test::read_text(m_config), before);
    EXPECT_EQ(said.find("NEWPASS"), std::string::npos);
    EXPECT_EQ(change("FS1", "GUEST", "DEMO", "NEWPASS"), NWE_OK) << "once the lock is free";
}

// A write that fails part way (here: the file-size limit, which holds even
// for root) leaves the old file whole.
TEST_F(NetworkTest, FailedWriteLeavesTheOldFileWhole) {
    ASSERT_EQ(start(two_users()), NWE_OK);
    std::string before = kelvora_test::read_text(m_config);
    int status = kelvora_test::run_forked([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{200, 200};   // less than the description, more than the line on standard error
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::testing::internal::CaptureStderr();
        NWCCODE failed = change("FS1", "GUEST", "DEMO", "NEWPASS");
        std::string said = ::testing::internal::GetCapturedStderr();
        if (failed != NWE_STORE_FAILED) return 1;
        if (said.find(": cannot write: File too large; the change was not made") == std::string::npos) return 3;
        // Nothing changed in memory either: the old password still decides.
        return change("FS1", "GUEST", "NEWPASS", "X") == 0xFF ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(kelvora_test::read_text(m_config), before);
    EXPECT_EQ(files_in(m_dir), 2u) << "no temporary file left behind";
    EXPECT_EQ(change("FS1", "GUEST", "DEMO", "NEWPASS"), NWE_OK);
}

// A lock file that cannot be made: the change is not made, and standard
// error says why in the system's words.
TEST_F(NetworkTest, LockThatCannotBeMadeNamesTheReason) {
    ASSERT_EQ(start(two_users()), NWE_OK);
    std::filesystem::create_directory(m_config + ".lock");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(change("FS1", "GUEST", "DEMO", "NEWPASS"), NWE_STORE_FAILED);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(m_config + ".lock: cannot be created or opened: Is a directory; the change was not made"),
              std::string::npos)
        << said;
}

TEST_F(NetworkTest, DescriptionBrokenSinceStartFailsTheChange) {
    ASSERT_EQ(start(two_users()), NWE_OK);
    {
        std::ofstream out(m_config, std::ios::trunc);
        out << "broken [";
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(change("FS1", "GUEST", "DEMO", "NEWPASS"), NWE_STORE_FAILED);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(kelvora_test::read_text(m_config), "broken [");
}

}   // namespace

namespace {

// A description reached through a symbolic link is changed where it really
// is: the link stays a link, and the file it points to holds the change.
TEST_F(NetworkTest, DescriptionReachedThroughALinkIsChangedWhereItIs) {
    std::string real = m_dir + "/real.toml";
    {
        std::ofstream out(real, std::ios::binary);
        out << nwtest::with_hashes(nwtest::kOneServer);
    }
    ASSERT_EQ(::symlink(real.c_str(), m_config.c_str()), 0);
    ASSERT_EQ(NWCALLSINIT(nullptr, nullptr), NWE_OK);
    ASSERT_EQ(change("FS1", "GUEST", "DEMO", "SECRET42"), NWE_OK);
    EXPECT_TRUE(std::filesystem::is_symlink(m_config));
    ASSERT_EQ(NWCALLSINIT(nullptr, nullptr), NWE_OK);
    EXPECT_EQ(change("FS1", "GUEST", "SECRET42", "OTHER"), NWE_OK) << "the change reached the real file";
}

// The demo copy is made only where none is: one that another program made
// (and may have changed) in the meantime is kept.
TEST_F(NetworkTest, FileMadeOnceKeepsOneThatIsThere) {
    std::string path = m_dir + "/made.toml", error;
    auto file = nwcalls::DescriptionFile::open(path, nwcalls::Ownership::Anyone, error);
    ASSERT_NE(file, nullptr) << error;
    ASSERT_TRUE(file->create_once("first", error)) << error;
    EXPECT_EQ(nwtest::mode_of(path), 0600u);
    ASSERT_TRUE(file->create_once("second", error)) << error;
    EXPECT_EQ(kelvora_test::read_text(path), "first");
    EXPECT_EQ(files_in(m_dir), 2u) << "the file and its lock, no temporary file";
}

}   // namespace
