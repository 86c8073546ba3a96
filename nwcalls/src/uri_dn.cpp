// Syntax checks of directory URIs and distinguished names.
#include "uri_dn.h"

#include <cctype>
#include <string>

namespace nwcalls {
namespace {

// The cast is required: isalpha and isxdigit are undefined for negative values other than EOF,
// which a signed char can hold.
bool is_alpha(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_hex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Checks length, characters and the first character, not the single labels. A dotted IPv4 address
// passes as well, being digits and dots.
bool is_host_name(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    for (char c : host)
        if (!is_alpha(c) && !is_digit(c) && c != '-' && c != '.') return false;
    return host.front() != '-' && host.front() != '.';
}

// Three bytes is the least that leaves something between the brackets. Only the characters are
// checked, not how the groups are arranged.
bool is_ipv6_literal(std::string_view host) {
    if (host.size() < 3 || host.front() != '[' || host.back() != ']') return false;
    for (char c : host.substr(1, host.size() - 2))
        if (!is_hex(c) && c != ':' && c != '.') return false;
    return true;
}

// At most five digits keep value at 99999 or below, so it cannot overflow. "00389" passes as 389;
// "0" and "65536" are refused.
bool is_port(std::string_view port) {
    if (port.empty() || port.size() > 5) return false;
    long value = 0;
    for (char c : port) {
        if (!is_digit(c)) return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

bool is_oid(std::string_view type) {
    bool digit_before = false;
    for (char c : type) {
        if (c == '.') {
            if (!digit_before) return false;
            digit_before = false;
        } else if (is_digit(c)) {
            digit_before = true;
        } else {
            return false;
        }
    }
    return digit_before;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// A value of "type=value": "#" and an even number of hex digits, or a
// string whose special characters are escaped.
bool is_value(std::string_view value) {
    if (!value.empty() && value.front() == '#') {
        // The length includes the "#", so an even number of digits makes it odd: "#0403" has 5
        // bytes and passes, "#" and "#040" do not.
        if (value.size() < 3 || value.size() % 2 == 0) return false;
        for (char c : value.substr(1))
            if (!is_hex(c)) return false;
        return true;
    }
    // An empty value passes. Unescaped "," and "+" need no test here, since each_part() has
    // already split the text at them.
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\0' || c == '"' || c == ';' || c == '<' || c == '>') return false;
        if (c != '\\') continue;
        if (i + 1 >= value.size()) return false;
        const char next = value[i + 1];
        // A backslash takes either one special character or two hex digits. In "a\2Cb" the
        // backslash is at 1, i moves to 3, and the loop goes on with "b" at 4.
        if (std::string_view(" \"#+,;<=>\\").find(next) != std::string_view::npos) {
            ++i;
        } else if (i + 2 < value.size() && is_hex(next) && is_hex(value[i + 2])) {
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

bool is_type_and_value(std::string_view ava) {
    // The first "=" divides, so "cn=a=b" has the type "cn" and the value "a=b".
    const auto equals = ava.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view type = trimmed(ava.substr(0, equals));
    if (!is_attribute_name(type) && !is_oid(type)) return false;
    return is_value(trimmed(ava.substr(equals + 1)));
}

// Splits text at each unescaped separator and checks every part.
template <typename Check>
bool each_part(std::string_view text, char separator, Check check) {
    std::size_t start = 0;
    // i runs up to text.size() itself, so the last part is checked too, and an empty text counts
    // as one empty part.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // The byte after a backslash is never a separator: "a\,b,c" splits into "a\,b" and "c".
        // Skipping one byte is enough for a hex pair too, as its second digit cannot be a
        // separator.
        if (i < text.size() && text[i] == '\\') {
            if (++i == text.size()) return false;
            continue;
        }
        if (i < text.size() && text[i] != separator) continue;
        if (!check(text.substr(start, i - start))) return false;
        start = i + 1;
    }
    return true;
}

}   // namespace

bool is_attribute_name(std::string_view name) {
    if (name.empty() || !is_alpha(name.front())) return false;
    for (char c : name)
        if (!is_alpha(c) && !is_digit(c) && c != '-') return false;
    return true;
}

// Splits at "," first and each piece again at "+": "cn=a+ou=b,o=c" checks "cn=a", "ou=b" and
// "o=c". An empty piece, as in "cn=a,,o=c" or after a final comma, is refused.
bool is_distinguished_name(std::string_view dn) {
    if (trimmed(dn).empty()) return false;
    return each_part(dn, ',', [](std::string_view rdn) {
        return !trimmed(rdn).empty() &&
               each_part(rdn, '+', [](std::string_view ava) { return is_type_and_value(ava); });
    });
}

// secure tells only the scheme and may be true although the result is false, so look at the result
// first. The scheme must be in lower case.
bool is_server_uri(std::string_view uri, bool& secure) {
    secure = false;
    std::string_view rest;
    if (uri.substr(0, 7) == "ldap://") {
        rest = uri.substr(7);
    } else if (uri.substr(0, 8) == "ldaps://") {
        rest = uri.substr(8);
        secure = true;
    } else {
        return false;
    }
    // One closing slash is dropped; any other "/" fails the host or port check, so a URI with a
    // path is refused.
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    std::string_view host = rest, port;
    const auto bracket = rest.rfind(']');
    const auto colon = rest.rfind(':');
    // Colons inside brackets belong to the IPv6 address; only one after the "]" starts a port.
    // "dir:636" gives the host "dir" and port "636", and a colon with nothing behind it is
    // refused.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (!is_port(port)) return false;
    }
    return is_host_name(host) || is_ipv6_literal(host);
}

}   // namespace nwcalls
