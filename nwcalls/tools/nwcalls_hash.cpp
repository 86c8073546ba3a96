// nwcalls-hash: reads a password on standard input (without echo when it is
// a terminal) and prints its yescrypt hash, for writing a network
// description. With --check HASH it prints nothing and tells by its exit
// status whether the password matches HASH (0 yes, 1 no, 2 misuse). The
// program upper-cases passwords before they reach the library, so type the
// password in upper case.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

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

// Reads one line on standard input, prompting and without echo on a
// terminal.
std::string read_password() {
    if (isatty(STDIN_FILENO)) std::fputs("Password: ", stderr);
    std::string password;
    EchoOff quiet;
    std::getline(std::cin, password);
    return password;
}

int print_hash() {
    std::string password = read_password();
    std::optional<std::string> hash = nwcalls::make_hash(password);
    nwcalls::wipe(password);
    if (!hash) {
        std::fputs("nwcalls-hash: libcrypt could not hash the password\n", stderr);
        return 1;
    }
    std::cout << *hash << '\n';
    return 0;
}

int check_hash(const std::string& stored) {
    std::string password = read_password();
    bool matches = nwcalls::hash_matches(password, stored);
    nwcalls::wipe(password);
    return matches ? 0 : 1;
}

}   // namespace

int main(int argc, char** argv) {
    if (argc == 1) return print_hash();
    if (argc == 3 && std::string_view(argv[1]) == "--check") return check_hash(argv[2]);
    std::fputs("usage: nwcalls-hash [--check HASH] < password\n", stderr);
    return 2;
}
