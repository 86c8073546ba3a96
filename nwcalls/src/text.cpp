// Bindery name handling shared by every kind of connection.
#include "text.h"

#include <algorithm>
#include <cstring>

namespace nwcalls {

// 'a' (0x61) becomes 0x41 and 0xE4 becomes 0xC4, while 0xFF stays as it is. The cast matters where
// char is signed: bytes from 0x80 up would be negative and miss the second range.
char fold_case(char c) {
    auto byte = static_cast<unsigned char>(c);
    if ((byte >= 0x61 && byte <= 0x7A) || (byte >= 0xE0 && byte <= 0xFE)) byte &= 0xDF;
    return static_cast<char>(byte);
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold_case(a[i]) != fold_case(b[i])) return false;
    }
    return true;
}

std::string folded(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        c = fold_case(c);
    return out;
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
    // Iterative matching with one remembered star: linear in practice and
    // never recursive, whatever the pattern holds.
    std::size_t p = 0, n = 0;
    // star is the latest "*" and star_n the place in name where its run ends for now. On a
    // mismatch the run grows by one byte and matching resumes behind the star: "A*C" on "abcc"
    // first lets "*" take "b", then "bc", and matches.
    std::size_t star = std::string_view::npos, star_n = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_n = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || fold_case(pattern[p]) == fold_case(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++star_n;
        } else {
            return false;
        }
    }
    // The name is used up, and only stars can match nothing: "A*" matches "a", "A?" does not.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool has_wildcard(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

void copy_name(std::string_view name, char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return;
    // One byte is kept for the NUL: a 60-byte name in a 48-byte buffer keeps its first 47.
    std::size_t count = std::min(name.size(), size - 1);
    std::memcpy(buffer, name.data(), count);
    buffer[count] = '\0';
}

void latin1_to_utf8(std::string_view in, std::string& out) {
    for (char c : in) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
}

}   // namespace nwcalls
