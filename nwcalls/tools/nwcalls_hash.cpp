// nwcalls-hash: reads a password on standard input (without echo when it is
// a terminal) and prints its yescrypt hash, for writing a network
// description. The program upper-cases passwords before they reach the
// library, so type the password in upper case.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "hash.h"
#include "wipe.h"

namespace {

// Turns terminal echo off for its lifetime.
class EchoOff {
public:
    EchoOff() {
        if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &m_saved) != 0) return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        m_active = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (!m_active) return;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
        std::fputs("\n", stderr);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios m_saved{};
    bool m_active = false;
};

}   // namespace

int main() {
    if (isatty(STDIN_FILENO)) std::fputs("Password: ", stderr);
    std::string password;
    {
        EchoOff quiet;
        std::getline(std::cin, password);
    }
    std::optional<std::string> hash = nwcalls::make_hash(password);
    nwcalls::wipe(password);
    if (!hash) {
        std::fputs("nwcalls-hash: libcrypt could not hash the password\n", stderr);
        return 1;
    }
    std::cout << *hash << '\n';
    return 0;
}
