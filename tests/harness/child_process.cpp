// Running the tests' programs.
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

// The process's own environment, which environment_with copies and filters for each child.
extern char** environ;

namespace kelvora_test {

namespace {

using namespace std::chrono_literals;

// Whether the entry ("NAME=value") is the variable, or one of those, a
// name or a "PREFIX*" stands for.
bool names(const std::string& entry, const std::string& variable) {
    // The star itself is not compared: "LDAP*" matches each entry whose first four characters are
    // "LDAP".
    if (!variable.empty() && variable.back() == '*')
        return entry.compare(0, variable.size() - 1, variable, 0, variable.size() - 1) == 0;
    // The "=" is part of the comparison, so that "PATH" matches "PATH=/bin" but not "PATHEXT=1".
    return entry.compare(0, variable.size() + 1, variable + "=") == 0;
}

std::vector<std::string> environment_with(const ChildOptions& options) {
    std::vector<std::string> all;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool left_out = false;
        // An inherited variable is dropped when an addition has the same name. With both in the
        // list, getenv would find the inherited one first.
        for (const std::string& a : options.environment)
            left_out = left_out || names(a, name);
        for (const std::string& u : options.unset)
            left_out = left_out || names(entry, u);
        if (!left_out) all.push_back(entry);
    }
    // Added after the filter, so unset does not touch the additions: a prefix can clear a group of
    // variables and an addition bring one of them back. A PATH given by the caller is extended
    // below as well.
    all.insert(all.end(), options.environment.begin(), options.environment.end());
    // The daemons live in /usr/sbin, which a test's PATH may lack.
    for (std::string& entry : all)
        if (entry.compare(0, 5, "PATH=") == 0) entry += ":/usr/sbin:/sbin";
    return all;
}

// The pointers lead into texts, which must outlive them and stay unchanged until the spawn. The
// null at the end is how exec finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

int exit_status(int status) {
    // exit(3) gives 3, while an end by a signal gives -1. The status of -1 that reaped sets for a
    // PID that is no child also comes out as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether the child ends within the time given; it is then reaped and
// status holds how (-1: it was no child of ours). The wait wakes as the
// child ends (through a pidfd), so that a benchmark's figure for a tool
// holds no polling.
bool reaped(pid_t pid, std::chrono::milliseconds within, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    // Where the kernel has no pidfd this is -1, and the loop below falls back to asking every 2
    // ms.
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    pid_t got = 0;
    // Asked before the time is looked at, so a child that has already ended is reaped even with a
    // bound of 0.
    while ((got = waitpid(pid, &status, WNOHANG)) == 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd ends{fd, POLLIN, 0};
        // left is cut to whole milliseconds, so one is added: 1.7 ms left gives 1 and a wait of 2.
        // Otherwise the wait could end just short of the deadline.
        if (fd < 0 || poll(&ends, 1, static_cast<int>(left.count()) + 1) < 0) std::this_thread::sleep_for(2ms);
    }
    if (fd >= 0) close(fd);
    if (got < 0) status = -1;
    // False means that the time ran out: the child still runs, is not reaped and remains the
    // caller's to stop.
    return got != 0;
}

}   // namespace

pid_t start_child(const std::vector<std::string>& argv, const ChildOptions& options) {
    std::vector<std::string> args = argv;
    std::vector<std::string> env = environment_with(options);
    std::vector<char*> arg_pointers = pointers(args);
    std::vector<char*> env_pointers = pointers(env);
    int input[2] = {-1, -1};
    // With O_CLOEXEC the child does not keep the pipe's own descriptors. If it held the write end,
    // its standard input would never come to an end. The copy made as descriptor 0 stays open.
    if (!options.input.empty() && pipe2(input, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input[0] >= 0)
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string log = options.log.empty() ? "/dev/null" : options.log;
    // The actions run in the order they are added: 2 must be open before 1 is made a copy of it.
    // O_APPEND lets several runs share one log, as samba_steps does.
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (options.output.empty())
        posix_spawn_file_actions_adddup2(&actions, 2, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, options.output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Added after the files are opened, so relative log and output paths are taken from the test's
    // directory, not from the child's.
    if (!options.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());
    pid_t pid = -1;
    // Only the path to execute changes; the child still sees argv[0] as given. Once a directory
    // matches, the name holds a slash, which ends the search. A name found in neither is left to
    // posix_spawnp.
    std::string program = argv[0];
    for (const char* dir : {"/usr/sbin/", "/sbin/"})
        if (program.find('/') == std::string::npos && access((dir + program).c_str(), X_OK) == 0)
            program = dir + program;
    const int rc =
        posix_spawnp(&pid, program.c_str(), &actions, nullptr, arg_pointers.data(), env_pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (input[0] >= 0) {
        close(input[0]);
        // Small inputs only: the pipe holds them without a reader.
        if (write(input[1], options.input.data(), options.input.size()) < 0) {
        }
        // Closing the last write end gives the child the end of its input.
        close(input[1]);
    }
    return rc == 0 ? pid : -1;
}

bool wait_child(pid_t pid, std::chrono::milliseconds within) {
    int status = 0;
    return reaped(pid, within, status);
}

int run_child(const std::vector<std::string>& argv, const ChildOptions& options, int timeout_seconds) {
    pid_t pid = start_child(argv, options);
    if (pid < 0) return -1;
    int status = 0;
    if (reaped(pid, std::chrono::seconds(timeout_seconds), status)) return exit_status(status);
    // After a timeout the child is still ours; stop_child ends and reaps it, so no process is left
    // behind.
    stop_child(pid);
    return -1;
}

int run_forked(const std::function<int()>& body, int timeout_seconds) {
    // The child gets a copy of the stdio buffers. Text still in them could be written twice, once
    // by each process.
    std::fflush(nullptr);
    pid_t pid = fork();
    // _exit skips the exit handlers and static destructors, which belong to the test process. Only
    // the low 8 bits of body's result arrive: 256 reads as 0.
    if (pid == 0) _exit(body());
    if (pid < 0) return -1;
    int status = 0;
    if (reaped(pid, std::chrono::seconds(timeout_seconds), status)) return exit_status(status);
    stop_child(pid);
    return -1;
}

void stop_child(pid_t& pid) {
    // kill takes 0 and negative numbers as groups of processes, and -1 as nearly all of them, so
    // they must not reach it. This also makes a second stop harmless.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    if (!reaped(pid, 5s, status)) {
        kill(pid, SIGKILL);
        // Waits without a bound, as SIGKILL can be neither caught nor ignored.
        waitpid(pid, &status, 0);
    }
    pid = -1;
}

bool child_ended(pid_t pid) {
    int status = 0;
    // A PID of 0 or less counts as ended, which covers a start that failed. After true the PID
    // must be forgotten, since a second waitpid would fail and read as still running;
    // await_daemons therefore sets it to -1.
    return pid <= 0 || waitpid(pid, &status, WNOHANG) == pid;
}

Started await_daemons(std::initializer_list<pid_t*> pids, const std::function<bool()>& answers,
                      std::chrono::milliseconds within, std::chrono::milliseconds every) {
    Started started = Started::Silent;
    eventually(
        [&] {
            // All the daemons are looked at in each round, so that each one that ended gets its
            // PID set to -1, not just the first.
            for (pid_t* pid : pids)
                if (child_ended(*pid)) {
                    *pid = -1;
                    started = Started::Ended;
                }
            // answers() is not asked once a daemon has ended, so another program on the same port
            // is not mistaken for it.
            if (started == Started::Silent && answers()) started = Started::Answering;
            return started != Started::Silent;
        },
        within, every);
    return started;
}

bool eventually(const std::function<bool()>& holds, std::chrono::milliseconds within,
                std::chrono::milliseconds every) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        // Asked before the clock is read, so holds() runs at least once even with a bound of 0.
        // The whole can take longer than within by one pause and the time holds() itself needs.
        if (holds()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(every);
    }
}

}   // namespace kelvora_test
