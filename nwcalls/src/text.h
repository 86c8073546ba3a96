// Bindery names: comparison ignoring case, wildcard patterns, and copying a
// name into a caller's fixed-size buffer; the program's 8-bit texts as
// UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nwcalls {

// Longest name a 48-byte buffer holds with its NUL.
inline constexpr std::size_t kMaxNameBytes = 47;

// The byte in upper case: 'a'..'z' and 0xE0..0xFE lose bit 0x20, as the
// workstation upper-cases the texts it sends.
char fold_case(char c);

bool equal_ignoring_case(std::string_view a, std::string_view b);

// The name with every byte in upper case: a key under which names equal
// ignoring case meet.
std::string folded(std::string_view name);

// Matches name against pattern ignoring case; "*" stands for any run of
// bytes (also none), "?" for exactly one byte.
bool wildcard_match(std::string_view pattern, std::string_view name);

bool has_wildcard(std::string_view name);

// Writes name into a buffer of size bytes, cut to fit, NUL-terminated.
void copy_name(std::string_view name, char* buffer, std::size_t size);

// Appends the Latin-1 bytes of in to out as UTF-8 (at most two bytes each).
void latin1_to_utf8(std::string_view in, std::string& out);

}   // namespace nwcalls
