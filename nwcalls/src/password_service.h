// A server that only changes passwords: it has no bindery to scan and takes
// passwords exactly as typed (a Kerberos realm, an Active Directory
// domain, the workstation's own account). What such a server refuses
// before anything is sent is the same for all of them.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "answers.h"
#include "text.h"
#include "transport.h"

namespace nwcalls {

class PasswordService : public Transport {
public:
    explicit PasswordService(std::string name) : m_name(std::move(name)) {}

    const std::string& server_name() const override { return m_name; }
    bool in_use() const override { return m_in_use; }
    bool folds_password_case() const override { return false; }
    NWCCODE scan_object(std::string_view, NWOBJ_TYPE, std::uint32_t, ScannedObject&) override {
        return NWE_NO_MORE_ENTRIES;
    }

protected:
    // The code of a change refused before anything is sent, or NWE_OK: no
    // such object for another type or an empty name, a wildcard in the
    // name, an empty old password (an unauthenticated bind, or a prompt
    // libkrb5 has no one to show), an empty new one (too short).
    static NWCCODE refused_as_asked(std::string_view object_name, NWOBJ_TYPE type, std::string_view old_password,
                                    std::string_view new_password) {
        if (type != OT_USER || object_name.empty()) return NWE_NO_SUCH_OBJECT;
        if (has_wildcard(object_name)) return NWE_ILLEGAL_WILDCARD;
        if (old_password.empty()) return NWE_BAD_PASSWORD;
        if (new_password.empty()) return NWE_PASSWORD_TOO_SHORT;
        return NWE_OK;
    }

    // The server's reason for a refusal, on standard error as one line
    // ("nwcalls: CORP: kpasswd: ..."), control characters blanked. Never a
    // password.
    void tell(std::string_view what, std::string_view text) const {
        std::string line(text);
        for (char& c : line)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
        std::fprintf(stderr, "nwcalls: %s: %.*s: %s\n", m_name.c_str(), static_cast<int>(what.size()), what.data(),
                     line.c_str());
    }

    bool m_in_use = false;   // reachable at start-up

private:
    std::string m_name;
};

// Whether text holds any of the phrases, ignoring case: a server's reason,
// told apart.
inline bool mentions_any(std::string_view text, std::initializer_list<std::string_view> phrases) {
    for (std::string_view phrase : phrases) {
        const auto it = std::search(text.begin(), text.end(), phrase.begin(), phrase.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
        if (it != text.end()) return true;
    }
    return false;
}

// The code of a refusal of the new password by what the server's text
// says of it: used before, too soon, too short, too simple; a text that
// names none of these gives NWE_PASSWORD_NOT_ACCEPTED, never a guess.
inline NWCCODE refusal_by_text(std::string_view text) {
    // OpenLDAP: "not being changed from existing value"; MIT: "Cannot reuse
    // password"; Samba: "already in password history", "(in history)".
    if (mentions_any(text, {"existing value", "reuse", "history", "already used", "previous"}))
        return NWE_PASSWORD_NOT_UNIQUE;
    // MIT: "Current password's minimum life has not expired"; Samba: "too
    // young", "may not be permitted on this account".
    if (mentions_any(text, {"minimum life", "minimum password age", "too soon", "too recent", "too young",
                            "not be permitted", "not allowed"}))
        return NWE_NO_ACCESS;
    // MIT: "Password is too short"; Samba: "Password too short, password
    // must be at least 8 characters long", "the password is too short".
    if (mentions_any(text, {"too short", "longer than", "minimum length", "minimum password length"}))
        return NWE_PASSWORD_TOO_SHORT;
    // MIT: "does not contain enough character classes", "is in the password
    // dictionary"; Samba: "does not meet complexity requirements", "the
    // complexity criteria".
    if (mentions_any(text, {"character classes", "complex", "dictionary", "too simple", "quality"}))
        return NWE_PASSWORD_TOO_SIMPLE;
    return NWE_PASSWORD_NOT_ACCEPTED;
}

}   // namespace nwcalls
