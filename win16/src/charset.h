// The layer's one 8-bit character set, ISO 8859-1 (Latin-1): window texts,
// WM_CHAR and the edit fields hold its bytes, each byte its own Unicode code
// point. The desktop speaks UTF-8; these are the conversions between the two.
#pragma once

#include <cstddef>
#include <string>

namespace win16 {

// A character a field can hold: Latin-1's printable ones (0x20-0x7E and
// 0xA0-0xFF). Its C0 and C1 controls and DEL are not.
bool is_printable_latin1(unsigned code);

// The code point that starts at text[at] (of length bytes) and where the next
// one starts; 0xFFFD for a malformed or cut-off sequence, which takes one byte.
unsigned next_code_point(const char* text, std::size_t length, std::size_t& at);

// Writes Latin-1 text as UTF-8 into out (size bytes, NUL-terminated, cut at
// a character boundary when too small). Returns the bytes written.
std::size_t latin1_to_utf8(const char* latin1, std::size_t length, char* out, std::size_t size);
std::string latin1_to_utf8(const std::string& latin1);   // for texts that are no secret (titles)

// Feeds UTF-8 text from the host's text input to the queue, one WM_CHAR per
// character: a Latin-1 byte, or the code point itself (U+FFFD past U+FFFF)
// for a character Latin-1 lacks, so that the window it reaches can refuse it.
void input_utf8_text(const char* utf8);

}   // namespace win16
