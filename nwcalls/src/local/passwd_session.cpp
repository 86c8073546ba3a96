// Running passwd on a pseudo-terminal: posix_spawn (no copy of the
// program's memory, where the typed passwords are), poll on the terminal
// and on a pidfd of the child, and SIGKILL at the end.
#include "passwd_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "wipe.h"

namespace nwcalls::local {
namespace {

// The whole environment passwd gets: the C locale, so that its words are
// the ones read here, and a PATH of the system's own folders.
char kLocale[] = "LC_ALL=C";
char kPath[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
char kName[] = "passwd";

std::string failed(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// A new pseudo-terminal: our side, and the path of passwd's. passwd's side
// is the user's alone (mode 0600): a message written to it by another
// user's write(1) would otherwise read as passwd's words.
bool open_terminal(int& ours, std::string& theirs, std::string& why) {
    ours = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (ours < 0) {
        why = failed("posix_openpt");
        return false;
    }
    char path[128];
    if (grantpt(ours) != 0 || unlockpt(ours) != 0 || ptsname_r(ours, path, sizeof path) != 0) {
        why = failed("pseudo-terminal");
        return false;
    }
    const int fd = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        why = failed(path);
        if (fd >= 0) ::close(fd);
        return false;
    }
    ::close(fd);
    theirs = path;
    return true;
}

// The child: a session of its own (whose leader's opening of the terminal
// makes it the controlling one), every signal at its default and none
// blocked, the terminal on 0, 1 and 2, every other descriptor closed.
bool spawn(const char* program, const std::string& terminal, pid_t& pid, std::string& why) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_addopen(&actions, 0, terminal.c_str(), O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    posix_spawn_file_actions_adddup2(&actions, 0, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    char* argv[] = {kName, nullptr};
    char* envp[] = {kLocale, kPath, nullptr};
    const int rc = posix_spawn(&pid, program, &actions, &attributes, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) why = std::string(program) + ": " + std::strerror(rc);
    return rc == 0;
}

int milliseconds_until(Clock::time_point when) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

}   // namespace

// Through syscall(2): glibc 2.36's <sys/pidfd.h> does not declare its
// functions for C++.
int open_pidfd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

PasswdSession::~PasswdSession() {
    end();
    wipe(m_words);
}

bool PasswdSession::start(const char* program, std::string& why) {
    std::string terminal;
    if (!open_terminal(m_terminal, terminal, why) || !spawn(program, terminal, m_pid, why)) return false;
    m_reaped = false;
    m_child = open_pidfd(m_pid);
    if (m_child < 0) {
        why = failed("pidfd_open");
        end();
        return false;
    }
    return true;
}

// Appends what the terminal holds; false once passwd's side is closed.
bool PasswdSession::read_available() {
    char chunk[1024];
    for (;;) {
        const ssize_t n = ::read(m_terminal, chunk, sizeof chunk);
        if (n > 0) {
            const std::size_t room = kMaxWords - std::min(kMaxWords, m_words.size());
            m_words.append(chunk, std::min(room, static_cast<std::size_t>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        wipe(chunk, sizeof chunk);
        // EAGAIN: nothing more for now; EIO: passwd's side is closed.
        return n < 0 && errno == EAGAIN;
    }
}

bool PasswdSession::reap(int options) {
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(m_pid, &status, options);
    } while (got < 0 && errno == EINTR);
    if (got != m_pid) return false;
    m_reaped = true;
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

std::string_view PasswdSession::unended_line() const {
    const std::size_t newline = m_words.rfind('\n');
    const std::size_t from = std::max(m_answered_at, newline == std::string::npos ? 0 : newline + 1);
    std::string_view line(m_words);
    return line.substr(std::min(from, line.size()));
}

std::string_view PasswdSession::prompt() const {
    std::string_view line = unended_line();
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

Heard PasswdSession::hear(Clock::time_point deadline) {
    Clock::time_point quiet_until = Clock::time_point::max();
    bool terminal_open = true;
    for (;;) {
        if (!prompt().empty() && prompt().back() == ':') return Heard::Prompt;
        const Clock::time_point now = Clock::now();
        if (now >= quiet_until) return Heard::Prompt;
        if (now >= deadline) return Heard::Silence;
        pollfd watched[2] = {{m_child, POLLIN, 0}, {m_terminal, POLLIN, 0}};
        const int rc = ::poll(watched, terminal_open ? 2 : 1, milliseconds_until(std::min(deadline, quiet_until)));
        if (rc < 0 && errno != EINTR) return Heard::Silence;
        if (terminal_open && watched[1].revents != 0) {
            const std::size_t before = m_words.size();
            terminal_open = read_available();
            if (m_words.size() != before)
                quiet_until = unended_line().empty() ? Clock::time_point::max() : Clock::now() + kPromptQuiet;
        }
        if (watched[0].revents != 0) {
            // Exited. Reaped here, unless the program lets the system reap
            // its children (then its status is not known).
            if (!reap(WNOHANG)) m_reaped = true;
            // What it printed last may still wait in the terminal.
            if (terminal_open) read_available();
            return Heard::Ended;
        }
    }
}

bool PasswdSession::answer(std::string_view text) {
    termios mode{};
    if (m_reaped || ::tcgetattr(m_terminal, &mode) != 0 || (mode.c_lflag & ECHO) != 0) return false;
    char line_end[] = "\n";
    iovec parts[2] = {{const_cast<char*>(text.data()), text.size()}, {line_end, 1}};
    ssize_t written;
    do {
        written = ::writev(m_terminal, parts, 2);
    } while (written < 0 && errno == EINTR);
    m_answered_at = m_words.size();
    return written == static_cast<ssize_t>(text.size() + 1);
}

std::string_view PasswdSession::words_since_answer() const {
    return std::string_view(m_words).substr(std::min(m_answered_at, m_words.size()));
}

void PasswdSession::end() {
    if (!m_reaped) {
        // Its own process group holds whatever it started on its terminal.
        ::kill(-m_pid, SIGKILL);
        ::kill(m_pid, SIGKILL);
        reap(0);
        m_reaped = true;
    }
    for (int* fd : {&m_child, &m_terminal}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

}   // namespace nwcalls::local
