// Running the fixtures' programs.
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// Starts helper programs with posix_spawn, feeds them input, logs their output and ends them.
// start_child hands the caller a pid that has to be reaped: run_child does so by polling until the
// program ends or its time is up, and stop_child does so for daemons left running. SilentServer
// builds on start_child and learns its port by reading the log the child writes.
extern char** environ;

namespace kelvora_test {

namespace {

using namespace std::chrono_literals;

std::vector<std::string> environment_with(const std::vector<std::string>& additions) {
    std::vector<std::string> all;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& a : additions)
            replaced = replaced || a.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced) all.push_back(entry);
    }
    all.insert(all.end(), additions.begin(), additions.end());
    // The daemons live in /usr/sbin, which a test's PATH may lack.
    for (std::string& entry : all)
        if (entry.compare(0, 5, "PATH=") == 0) entry += ":/usr/sbin:/sbin";
    return all;
}

// The pointers lead into the strings themselves, so texts must stay alive and unchanged until the
// spawn is done. The final null ends the array, as argv and envp require.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

}   // namespace

// A file that cannot be opened reads as "", which lets SilentServer::start poll a log that does
// not exist yet.
std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

pid_t start_child(const std::vector<std::string>& argv, const ChildOptions& options) {
    std::vector<std::string> args = argv;
    std::vector<std::string> env = environment_with(options.environment);
    std::vector<char*> arg_pointers = pointers(args);
    std::vector<char*> env_pointers = pointers(env);
    int input[2] = {-1, -1};
    // Close-on-exec keeps the pipe's own descriptors out of the program; only the copy made on 0
    // survives. If the child kept the write end, it would never see the end of its input.
    if (!options.input.empty() && pipe2(input, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input[0] >= 0)
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string log = options.log.empty() ? "/dev/null" : options.log;
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Has to come after the log is opened on 1, since it copies that descriptor.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    std::string program = argv[0];
    // posix_spawnp searches this process's PATH, not the one in env, so the daemons' directories
    // are tried here. Once found, the name holds a slash and the second directory is skipped.
    // argv[0] stays as the caller gave it.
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
        close(input[1]);
    }
    return rc == 0 ? pid : -1;
}

// Gives the exit code, or -1 when the program did not start, ran out of time or was ended by a
// signal.
int run_child(const std::vector<std::string>& argv, const ChildOptions& options, int timeout_seconds) {
    pid_t pid = start_child(argv, options);
    if (pid < 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            stop_child(pid);
            return -1;
        }
        std::this_thread::sleep_for(2ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Asks with SIGTERM, and after 5 seconds forces with SIGKILL. Setting pid to -1 makes a second
// call do nothing; the check for pid <= 0 matters because kill treats such values as a group or as
// every process it may signal.
void stop_child(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    pid = -1;
}

bool child_ended(pid_t pid) {
    int status = 0;
    // When the child has ended, this waitpid also collects its status, so the exit code cannot be
    // asked for afterwards.
    return pid <= 0 || waitpid(pid, &status, WNOHANG) == pid;
}

bool SilentServer::start(const std::string& address, const std::string& log, std::string& error) {
    // A server that accepts connections and reads what arrives but never answers. Port 0 lets the
    // system choose a free one, and the flush is needed because output to a file is otherwise held
    // back while the loop runs.
    const std::string script =
        "import socket, select, sys\n"
        "s = socket.socket()\n"
        "s.bind((sys.argv[1], 0))\n"
        "s.listen(16)\n"
        "print('port', s.getsockname()[1], flush=True)\n"
        "peers = [s]\n"
        "while True:\n"
        "    for r in select.select(peers, [], [])[0]:\n"
        "        if r is s:\n"
        "            peers.append(s.accept()[0])\n"
        "        elif not r.recv(4096):\n"
        "            peers.remove(r)\n";
    m_pid = start_child({"python3", "-c", script, address}, {{}, "", log});
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline && m_port == 0) {
        const std::string text = read_text(log);
        // The newline must be there too, or a half-written number could be taken. "port 40123" at
        // position 0 is read from offset 5, giving 40123. The first match counts and start_child
        // appends, so the log must not hold an earlier server's line.
        if (const auto at = text.find("port ");
            at != std::string::npos && text.find('\n', at) != std::string::npos)
            m_port = std::atoi(text.c_str() + at + 5);
        std::this_thread::sleep_for(5ms);
    }
    if (m_port == 0) error = "the silent server did not start: " + read_text(log);
    return m_port != 0;
}

}   // namespace kelvora_test
