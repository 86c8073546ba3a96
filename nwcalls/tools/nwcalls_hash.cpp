// nwcalls-hash: reads a password on standard input (without echo when it is
// a terminal) and prints its yescrypt hash, for writing a network
// description's embedded servers. The program upper-cases the passwords it
// sends them, so the tool hashes the password upper-cased by the same rule,
// unless --as-typed. With --check HASH it prints nothing and tells by its
// exit status whether the password matches HASH (0 yes, 1 no). An empty
// password, or one longer than the tool reads, is refused (status 1);
// misuse ends with status 2.
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "hash.h"
#include "text.h"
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

bool refuse(const char* reason) {
    std::fprintf(stderr, "nwcalls-hash: %s\n", reason);
    return false;
}

// A password read into a fixed buffer, wiped when it goes: no stream
// buffer or growing string keeps a copy.
class Password {
public:
    Password() = default;
    Password(const Password&) = delete;
    Password& operator=(const Password&) = delete;
    ~Password() { nwcalls::wipe(m_bytes.data(), m_bytes.size()); }

    // Reads one line on standard input, prompting and without echo on a
    // terminal, and upper-cases it as the program does unless as_typed. False, with the reason on standard error,
    // for an empty line or one longer than the buffer (a cut password would hash to something nobody types).
    bool read_line(bool as_typed) {
        if (isatty(STDIN_FILENO)) std::fputs("Password: ", stderr);
        EchoOff quiet;
        char c = 0;
        bool too_long = false;
        while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
            too_long = m_length == m_bytes.size();
            if (too_long) break;
            m_bytes[m_length++] = c;
        }
        c = 0;
        if (too_long) return refuse("the password is longer than 256 bytes");
        if (m_length == 0) return refuse("an empty password is refused");
        for (std::size_t i = 0; i < m_length && !as_typed; ++i)
            m_bytes[i] = nwcalls::fold_case(m_bytes[i]);
        return true;
    }
    std::string_view view() const { return {m_bytes.data(), m_length}; }

private:
    std::array<char, 256> m_bytes{};
    std::size_t m_length = 0;
};

int print_hash(bool as_typed) {
    Password password;
    if (!password.read_line(as_typed)) return 1;
    std::optional<std::string> hash = nwcalls::make_hash(password.view());
    if (!hash) {
        std::fputs("nwcalls-hash: libcrypt could not hash the password\n", stderr);
        return 1;
    }
    std::cout << *hash << '\n';
    return 0;
}

int check_hash(bool as_typed, const std::string& stored) {
    Password password;
    if (!password.read_line(as_typed)) return 1;
    return nwcalls::hash_matches(password.view(), stored) ? 0 : 1;
}

}   // namespace

int main(int argc, char** argv) {
    int first = 1;
    bool as_typed = argc > 1 && std::string_view(argv[1]) == "--as-typed";
    if (as_typed) ++first;
    int rest = argc - first;
    if (rest == 0) return print_hash(as_typed);
    if (rest == 2 && std::string_view(argv[first]) == "--check") return check_hash(as_typed, argv[first + 1]);
    std::fputs("usage: nwcalls-hash [--as-typed] [--check HASH] < password\n", stderr);
    return 2;
}
