// The mapping from Active Directory's answers to completion codes. Windows
// gives one code, 0x52D, for every refusal by the password policy; Samba
// adds a reason ("the password was already used (in history)!"), which
// tells the report's lines apart where it is there.
#include "active_directory_codes.h"

#include <cctype>

#include "answers.h"
#include "password_service.h"

namespace nwcalls::ad {

namespace {

// Hex digits from text[at], at most max of them; -1 when there are none.
long hex_at(std::string_view text, std::size_t at, std::size_t max) {
    long value = 0;
    std::size_t digits = 0;
    while (at + digits < text.size() && digits < max &&
           std::isxdigit(static_cast<unsigned char>(text[at + digits]))) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at + digits])));
        value = value * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10);
        ++digits;
    }
    return digits == 0 ? -1 : value;
}

NWCCODE restriction_code(std::string_view text) {
    if (mentions_any(text, {"history", "already used"})) return NWE_PASSWORD_NOT_UNIQUE;
    if (mentions_any(text, {"too young", "minimum password age"})) return NWE_NO_ACCESS;
    // Too short, not complex enough, or (Windows says no more) any of the
    // policy's rules: the program's line for a password the rules refuse.
    return NWE_PASSWORD_TOO_SHORT;
}

}   // namespace

long bind_data(std::string_view text) {
    const std::string_view key = "data ";
    const auto at = text.find(key);
    return at == std::string_view::npos ? -1 : hex_at(text, at + key.size(), 8);
}

long leading_error(std::string_view text) {
    if (text.size() < 9 || text[8] != ':') return -1;
    return hex_at(text, 0, 8);
}

bool must_change_first(const ldap::Answer& bind) {
    if (bind.result != LDAP_INVALID_CREDENTIALS) return false;
    const long data = bind_data(bind.text);
    return data == kMustChangePassword || data == kPasswordExpired;
}

NWCCODE bind_code(const ldap::Answer& bind) {
    if (bind.result != LDAP_INVALID_CREDENTIALS) return ldap::change_code(bind);
    switch (bind_data(bind.text)) {
        case kNoSuchUser:
            return NWE_NO_SUCH_OBJECT;
        case kLogonHours:
        case kWorkstation:
        case kAccountDisabled:
        case kAccountExpired:
        case kAccountLocked:
            return NWE_NO_ACCESS;
        default:   // 52e: a wrong password (or an unknown user, told apart by the caller)
            return NWE_BAD_PASSWORD;
    }
}

NWCCODE change_code(const ldap::Answer& change) {
    if (change.result == LDAP_SUCCESS || change.result < 0) return ldap::change_code(change);
    switch (leading_error(change.text)) {
        case kPasswordRestriction:
            return restriction_code(change.text);
        case kInvalidPassword:
            return NWE_BAD_PASSWORD;
        default:
            return ldap::change_code(change);
    }
}

void quoted_utf16le(std::string_view latin1, std::string& out) {
    auto unit = [&out](char c) {
        out.push_back(c);
        out.push_back('\0');
    };
    unit('"');
    for (char c : latin1)
        unit(c);
    unit('"');
}

}   // namespace nwcalls::ad
