// Latin-1 and UTF-8: what the layer stores and what the desktop speaks.
#include "charset.h"

#include <cstring>

#include "internal.h"

namespace win16 {

namespace {

// Converts text between Latin-1 and UTF-8, and feeds UTF-8 input to the layer one character at a
// time. Decoding never fails outright: next_code_point answers malformed input with the
// replacement character and still moves forward, so the loop in input_utf8_text always ends.
constexpr unsigned kReplacement = 0xFFFD;

// The number of continuation bytes a lead byte announces, -1 when it is none.
int continuation_bytes(unsigned char lead) {
    if (lead < 0x80) return 0;
    if ((lead >> 5) == 0x6) return 1;
    if ((lead >> 4) == 0xE) return 2;
    if ((lead >> 3) == 0x1E) return 3;
    return -1;
}

// The smallest code point each length may carry: anything below is an
// overlong form.
constexpr unsigned kLeast[] = {0, 0x80, 0x800, 0x10000};

}   // namespace

bool is_printable_latin1(unsigned code) {
    return (code >= 0x20 && code <= 0x7E) || (code >= 0xA0 && code <= 0xFF);
}

// Needs at < length. After a truncated sequence or a bad continuation byte, at stands just past
// the lead byte, so the following bytes are decoded afresh; an overlong form or a surrogate is
// skipped whole.
unsigned next_code_point(const char* text, std::size_t length, std::size_t& at) {
    auto lead = static_cast<unsigned char>(text[at++]);
    int extra = continuation_bytes(lead);
    if (extra < 0) return kReplacement;
    if (extra == 0) return lead;
    if (at + extra > length) return kReplacement;
    // Keeps the lead byte's payload bits: for C3 A9 the mask is 0x1F, leaving 3, and the loop
    // makes (3 << 6) | 0x29 = 0xE9.
    unsigned code = lead & (0x3Fu >> extra);
    for (int i = 0; i < extra; ++i) {
        auto c = static_cast<unsigned char>(text[at + i]);
        if ((c & 0xC0) != 0x80) return kReplacement;
        code = (code << 6) | (c & 0x3F);
    }
    at += extra;
    bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < kLeast[extra] || code > 0x10FFFF || surrogate ? kReplacement : code;
}

std::size_t latin1_to_utf8(const char* latin1, std::size_t length, char* out, std::size_t size) {
    if (size == 0) return 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < length; ++i) {
        auto c = static_cast<unsigned char>(latin1[i]);
        std::size_t need = c < 0x80 ? 1 : 2;
        // Using >= reserves the terminator's byte, and a two-byte character is written whole or
        // not at all.
        if (n + need >= size) break;
        if (c < 0x80) {
            out[n++] = static_cast<char>(c);
        } else {
            out[n++] = static_cast<char>(0xC0 | (c >> 6));
            out[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out[n] = 0;
    return n;
}

std::string latin1_to_utf8(const std::string& latin1) {
    // Room for the worst case, two bytes for each character, plus the terminator.
    std::string out(latin1.size() * 2 + 1, '\0');
    out.resize(latin1_to_utf8(latin1.data(), latin1.size(), out.data(), out.size()));
    return out;
}

void input_utf8_text(const char* utf8) {
    if (utf8 == nullptr) return;
    std::size_t length = std::strlen(utf8);
    for (std::size_t at = 0; at < length;) {
        unsigned code = next_code_point(utf8, length, at);
        // Larger code points would lose their high bits in the cast: 0x1F600 would arrive as
        // 0xF600.
        input_char(static_cast<WORD>(code <= 0xFFFF ? code : kReplacement));
    }
}

}   // namespace win16
