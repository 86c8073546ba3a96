// The check through unix_chkpwd: the user's name and "nonull" as its
// arguments, the password and a NUL on its standard input (a socket, so
// that a helper gone early cannot raise SIGPIPE here), its exit status the
// answer (PAM's codes: 0 success, 7 authentication failed).
#include "password_check.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "passwd_session.h"

namespace nwcalls::local {
namespace {

constexpr const char* kHelper = "/sbin/unix_chkpwd";   // where pam_unix runs it from
constexpr int kAuthenticationFailed = 7;               // PAM_AUTH_ERR

bool own_name(std::string& name) {
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return false;
    name = found->pw_name;
    return true;
}

pid_t spawn_helper(std::string& name, int input) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    char program[] = "unix_chkpwd";
    char nonull[] = "nonull";
    char* argv[] = {program, name.data(), nonull, nullptr};
    char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    char* envp[] = {path, nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, kHelper, &actions, nullptr, argv, envp) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The helper's exit status, or -1 when it gave none within timeout (it is
// killed then) or a signal ended it.
int exit_status_within(pid_t pid, std::chrono::milliseconds timeout) {
    const int child = open_pidfd(pid);
    if (child >= 0) {
        pollfd exited{child, POLLIN, 0};
        if (::poll(&exited, 1, static_cast<int>(timeout.count())) != 1) ::kill(pid, SIGKILL);
        ::close(child);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}   // namespace

Opens opens_account(std::string_view password, std::chrono::milliseconds timeout) {
    std::string name;
    int input[2];
    if (!own_name(name) || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0)
        return Opens::CannotTell;
    const pid_t pid = spawn_helper(name, input[1]);
    ::close(input[1]);
    if (pid < 0) {
        ::close(input[0]);
        return Opens::CannotTell;
    }
    // It reads the password up to its NUL; what it cannot take is dropped.
    ::send(input[0], password.data(), password.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::send(input[0], "", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(input[0]);
    const int status = exit_status_within(pid, timeout);
    if (status == 0) return Opens::Yes;
    return status == kAuthenticationFailed ? Opens::No : Opens::CannotTell;
}

}   // namespace nwcalls::local
