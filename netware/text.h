// Small text rules the NetWare operations share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Removes blanks (0x20 only) at both ends.
std::string_view TrimBlanks(std::string_view text);

// The bindery's upper-casing: 0x61-0x7A and 0xE0-0xFE lose bit 0x20; every
// other byte stays (so 0xF7 becomes 0xD7 and 0xFF is unchanged).
constexpr char UpperCaseByte(char c) {
    unsigned char b = static_cast<unsigned char>(c);
    if ((b >= 0x61 && b <= 0x7A) || (b >= 0xE0 && b <= 0xFE)) b &= ~0x20;
    return static_cast<char>(b);
}

// The part of a fixed buffer before its first NUL (all of it if none).
std::string_view UpToNul(const char* buffer, std::size_t size);
