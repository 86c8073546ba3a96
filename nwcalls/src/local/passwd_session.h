// One run of the system's passwd on a pseudo-terminal of its own: started
// with a built environment and no descriptor but the terminal, in a session
// (and so a process group) of its own; heard and answered within deadlines;
// killed by its PID and reaped, at the latest when the session object goes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>

namespace nwcalls::local {

using Clock = std::chrono::steady_clock;

// What passwd did next.
enum class Heard {
    Prompt,    // it waits for input after a line it did not end: prompt()
    Ended,     // it has exited, and is reaped: exit_status()
    Silence,   // neither, before the deadline
};

class PasswdSession {
public:
    PasswdSession() = default;
    PasswdSession(const PasswdSession&) = delete;
    PasswdSession& operator=(const PasswdSession&) = delete;
    ~PasswdSession();   // end(), and what passwd printed wiped

    // Starts program (its argv[0] "passwd", no argument; the environment
    // LC_ALL=C and a fixed PATH; the terminal on 0, 1 and 2 and nothing
    // else) on a new pseudo-terminal that only the user may open. False,
    // with why, when it cannot be started.
    bool start(const char* program, std::string& why);

    // Reads what passwd prints until it asks (a line not ended, which ends
    // in ':' or stays as it is for a moment) or exits, or deadline passes.
    Heard hear(Clock::time_point deadline);

    // The line passwd asks with, trailing blanks left out.
    std::string_view prompt() const;

    // Writes text and a line end to passwd, only while its terminal does
    // not echo: false, with nothing written, when it would (the text would
    // come back in what passwd prints) or the write fails.
    bool answer(std::string_view text);

    // What passwd printed since the last answer, and all it printed. It
    // asks for passwords with echo off, so these never hold one.
    std::string_view words_since_answer() const;
    std::string_view words() const { return m_words; }

    // Its exit status once Ended; -1 when a signal ended it.
    int exit_status() const { return m_status; }

    // Ends passwd unless it has exited (SIGKILL to its process group and to
    // it) and reaps it. Nothing of it runs once this returns.
    void end();

private:
    bool read_available();
    bool reap(int options);
    std::string_view unended_line() const;

    int m_terminal = -1;   // our side of the pseudo-terminal
    int m_child = -1;      // a pidfd of passwd: readable once it has exited
    pid_t m_pid = -1;
    bool m_reaped = true;
    int m_status = -1;
    std::string m_words;             // all passwd printed, at most kMaxWords
    std::size_t m_answered_at = 0;   // where the words since the last answer begin
};

// A descriptor that polls readable once the child has exited; -1 on failure.
int open_pidfd(pid_t pid);

// passwd's output kept at most: its words are a few lines.
inline constexpr std::size_t kMaxWords = 16 * 1024;

// How long a line not ended stays as it is before it counts as a prompt
// (one without the ':' of passwd's own).
inline constexpr std::chrono::milliseconds kPromptQuiet{200};

}   // namespace nwcalls::local
