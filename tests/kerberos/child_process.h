// Programs the realm and domain fixtures run: each with its own additions
// to the environment, its output appended to a log, optionally its
// standard input from a text; daemons stopped by their PID.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kelvora_test {

struct ChildOptions {
    std::vector<std::string> environment;   // "NAME=value" entries added to (or replacing) the test's own
    std::string input;                      // standard input; empty: /dev/null
    std::string log;                        // standard output and error are appended here
};

// Starts argv[0] (looked up in PATH, then /usr/sbin and /sbin). -1 when it
// cannot be started.
pid_t start_child(const std::vector<std::string>& argv, const ChildOptions& options);

// Runs it to its end: its exit status, or -1 when it could not be run,
// was killed or ran longer than timeout_seconds (it is then killed).
int run_child(const std::vector<std::string>& argv, const ChildOptions& options, int timeout_seconds = 30);

// Stops a child by its PID: SIGTERM, SIGKILL after a few seconds; waits.
void stop_child(pid_t& pid);

// Whether the child has ended (and reaps it).
bool child_ended(pid_t pid);

// A server of another process's that accepts TCP connections on a free
// port of the address and reads what they send, never answering. (A
// listener thread in the test process would live on in the program's
// forked child, holding memory only its stack points to.)
class SilentServer {
public:
    SilentServer() = default;
    ~SilentServer() { stop_child(m_pid); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    bool start(const std::string& address, const std::string& log, std::string& error);
    int port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

std::string read_text(const std::string& path);
bool write_text(const std::string& path, const std::string& text);

}   // namespace kelvora_test
