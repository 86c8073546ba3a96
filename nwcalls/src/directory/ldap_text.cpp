// Text conversion and escaping for the directory transport.
#include "ldap_text.h"

#include <string.h>

#include <array>

namespace nwcalls::ldap {

// Converts UTF-8 to Latin-1 and escapes values for distinguished names and search filters, one
// byte at a time, and keeps secret text in a buffer that is wiped at the end. The functions share
// no state. Both escapers pass bytes of 0x80 and above through untouched, so multi-byte characters
// stay whole.
Secret::Secret(std::size_t room) {
    m_text.reserve(room);
}

Secret::~Secret() {
    // The whole capacity is wiped, not just size(), because a text that was shortened leaves old
    // bytes past its end.
    explicit_bzero(m_text.data(), m_text.capacity());
}

bool utf8_to_latin1(std::string_view in, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        const auto byte = static_cast<unsigned char>(in[i]);
        if (byte < 0x80) {
            out.push_back(in[i]);
            continue;
        }
        // Only the two-byte forms of U+0080 to U+00FF have a Latin-1 byte.
        if ((byte != 0xC2 && byte != 0xC3) || i + 1 == in.size()) return false;
        const auto next = static_cast<unsigned char>(in[i + 1]);
        if ((next & 0xC0) != 0x80) return false;
        // C3 A9 gives 3 << 6 = 0xC0, or 0x29, which is 0xE9. On a false return, out still holds
        // what was converted before the bad byte.
        out.push_back(static_cast<char>(((byte & 0x1F) << 6) | (next & 0x3F)));
        ++i;
    }
    return true;
}

std::string escape_dn_value(std::string_view utf8) {
    static constexpr std::string_view specials = ",+\"\\<>;=";
    static constexpr std::array<char, 16> hex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                 '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // Position matters for these: " a b " becomes "\20a b\20", its inner space kept.
        const bool leading = i == 0 && (byte == ' ' || byte == '#');
        const bool trailing = i + 1 == utf8.size() && byte == ' ';
        const bool special = byte < 0x20 || byte == 0x7F || specials.find(utf8[i]) != std::string_view::npos;
        if (leading || trailing || special) {
            out.push_back('\\');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0x0F]);
        } else {
            out.push_back(utf8[i]);
        }
    }
    return out;
}

}   // namespace nwcalls::ldap

namespace nwcalls::ldap {

std::string escape_filter_value(std::string_view utf8) {
    std::string out;
    for (char c : utf8) {
        switch (c) {
            case '*':
                out += "\\2a";
                break;
            case '(':
                out += "\\28";
                break;
            case ')':
                out += "\\29";
                break;
            case '\\':
                out += "\\5c";
                break;
            // The loop goes by length, so a NUL inside the value is reached and escaped.
            case '\0':
                out += "\\00";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

}   // namespace nwcalls::ldap
