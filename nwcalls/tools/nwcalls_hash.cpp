// nwcalls-hash: reads a password on standard input (without echo when it is
// a terminal) and prints its yescrypt hash, for writing a network
// description. With --check HASH it prints nothing and tells by its exit
// status whether the password matches HASH (0 yes, 1 no, 2 misuse). The
// program upper-cases passwords before they reach the library, so type the
// password in upper case.
#include <termios.h>
#include <unistd.h>

#include <array>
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

// A password read into a fixed buffer, wiped when it goes: no stream
// buffer or growing string keeps a copy.
class Password {
public:
    Password() = default;
    Password(const Password&) = delete;
    Password& operator=(const Password&) = delete;
    ~Password() { nwcalls::wipe(m_bytes.data(), m_bytes.size()); }

    // Reads one line on standard input, prompting and without echo on a
    // terminal. A longer line is cut at the buffer's size.
    void read_line() {
        if (isatty(STDIN_FILENO)) std::fputs("Password: ", stderr);
        EchoOff quiet;
        char c = 0;
        while (m_length < m_bytes.size() && ::read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
            m_bytes[m_length++] = c;
        c = 0;
    }
    std::string_view view() const { return {m_bytes.data(), m_length}; }

private:
    std::array<char, 256> m_bytes{};
    std::size_t m_length = 0;
};

int print_hash() {
    Password password;
    password.read_line();
    std::optional<std::string> hash = nwcalls::make_hash(password.view());
    if (!hash) {
        std::fputs("nwcalls-hash: libcrypt could not hash the password\n", stderr);
        return 1;
    }
    std::cout << *hash << '\n';
    return 0;
}

int check_hash(const std::string& stored) {
    Password password;
    password.read_line();
    return nwcalls::hash_matches(password.view(), stored) ? 0 : 1;
}

}   // namespace

int main(int argc, char** argv) {
    if (argc == 1) return print_hash();
    if (argc == 3 && std::string_view(argv[1]) == "--check") return check_hash(argv[2]);
    std::fputs("usage: nwcalls-hash [--check HASH] < password\n", stderr);
    return 2;
}
