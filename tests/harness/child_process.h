// The programs a test runs (daemons, servers' tools, a fresh copy of a test
// executable): each with its own additions to the environment, its output
// appended to a log, optionally its standard input from a text; each waited
// for with a bound and stopped by its PID.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "temp_dir.h"   // read_text, for the logs

namespace kelvora_test {

// Each field has a default, so that a caller names only those it sets
// ({.log = path}).
struct ChildOptions {
    std::vector<std::string> environment{};   // "NAME=value" entries added to (or replacing) the test's own
    std::string input{};                      // standard input; empty: /dev/null
    std::string log{};         // standard error is appended here, and standard output unless `output` is set
    std::string output{};      // standard output is appended here
    std::string directory{};   // the working directory; empty: the test's own
    std::vector<std::string> unset{};   // variables of the test's own left out: a name, or a prefix ending in "*"
};

// Starts argv[0] (looked up in /usr/sbin and /sbin, then PATH). -1 when it
// cannot be started.
pid_t start_child(const std::vector<std::string>& argv, const ChildOptions& options);

// Runs it to its end: its exit status, or -1 when it could not be run,
// was killed or ran longer than timeout_seconds (it is then stopped).
int run_child(const std::vector<std::string>& argv, const ChildOptions& options, int timeout_seconds = 30);

// Runs body in a forked copy of the test process: its return value as the
// exit status, or -1 when the child was killed or ran longer than
// timeout_seconds (it is then stopped).
int run_forked(const std::function<int()>& body, int timeout_seconds = 30);

// Waits for the child to end, for at most `within`: whether it did (it is
// then reaped).
bool wait_child(pid_t pid, std::chrono::milliseconds within);

// Stops a child by its PID: SIGTERM, SIGKILL after a few seconds; waits.
// The PID is then -1.
void stop_child(pid_t& pid);

// Whether the child has ended (and reaps it).
bool child_ended(pid_t pid);

// How a daemon's start went: it answers, it ended (and is reaped), or it
// neither answered nor ended in time.
enum class Started { Answering, Ended, Silent };

// Waits, for at most `within`, until answers() (asked every `every`) holds
// while none of the daemons has ended; the PID of one that has is then -1.
Started await_daemons(std::initializer_list<pid_t*> pids, const std::function<bool()>& answers,
                      std::chrono::milliseconds within,
                      std::chrono::milliseconds every = std::chrono::milliseconds(10));

// Whether holds() comes true within the time given, asked every `every`:
// a server that goes on with a change after its link was lost makes it a
// little later.
bool eventually(const std::function<bool()>& holds, std::chrono::milliseconds within,
                std::chrono::milliseconds every = std::chrono::milliseconds(200));

}   // namespace kelvora_test
