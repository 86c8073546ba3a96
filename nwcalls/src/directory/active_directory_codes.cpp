// The mapping from Active Directory's answers to completion codes. Windows
// gives one code, 0x52D, for every refusal by the password policy; Samba
// adds a reason ("the password was already used (in history)!"), which
// tells the report's lines apart where it is there, and the domain's own
// policy tells them apart where it is not.
#include "active_directory_codes.h"

#include <cctype>
#include <chrono>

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

bool is_upper(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}

bool is_lower(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 0xDF && c != 0xF7);
}

}   // namespace

bool meets_complexity(std::string_view password, std::string_view account) {
    if (account.size() > 2 && mentions_any(password, {account})) return false;
    bool upper = false, lower = false, digit = false, other = false;
    for (char ch : password) {
        const auto c = static_cast<unsigned char>(ch);
        if (is_upper(c))
            upper = true;
        else if (is_lower(c))
            lower = true;
        else if (c >= '0' && c <= '9')
            digit = true;
        else
            other = true;
    }
    return upper + lower + digit + other >= 3;
}

long long windows_time_now() {
    // 100 ns units since 1601-01-01.
    const auto since_1970 =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    return (since_1970.count() + 11644473600LL) * 10000000LL;
}

NWCCODE restriction_code(std::string_view text, const PasswordPolicy& policy, std::string_view new_password,
                         std::string_view account, long long now) {
    if (const NWCCODE said = refusal_by_text(text); said != NWE_PASSWORD_NOT_ACCEPTED) return said;
    if (!policy.known) return NWE_PASSWORD_NOT_ACCEPTED;
    // AD checks the minimum age first; a user who must change (pwdLastSet
    // 0) is not held by it.
    if (policy.min_age > 0 && policy.last_set > 0 && now < policy.last_set + policy.min_age) return NWE_NO_ACCESS;
    if (static_cast<long>(new_password.size()) < policy.min_length) return NWE_PASSWORD_TOO_SHORT;
    if (policy.complexity && !meets_complexity(new_password, account)) return NWE_PASSWORD_TOO_SIMPLE;
    if (policy.history > 0) return NWE_PASSWORD_NOT_UNIQUE;
    return NWE_PASSWORD_NOT_ACCEPTED;
}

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
            return restriction_code(change.text, PasswordPolicy{}, {}, {}, 0);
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
