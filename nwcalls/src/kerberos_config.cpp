// Reading a Kerberos realm's table of the workstation's description, and
// the principal a user name stands for.
#include "kerberos_config.h"

#include <arpa/inet.h>

#include <cctype>

namespace nwcalls::krb {

namespace {

// Accepts IPv4 addresses too, since digits and dots pass. A colon does not, so an IPv6 address has
// to come in brackets.
bool is_host_name_text(std::string_view host) {
    if (host.empty() || host.size() > 253 || host.front() == '-' || host.front() == '.') return false;
    for (char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
    return true;
}

// The brackets are stripped before inet_pton reads the address: "[::1]" is checked as "::1". The
// minimum size of 3 leaves at least one character between them.
bool is_ipv6(std::string_view host) {
    if (host.size() < 3 || host.front() != '[' || host.back() != ']') return false;
    const std::string inner(host.substr(1, host.size() - 2));
    in6_addr address{};
    return inet_pton(AF_INET6, inner.c_str(), &address) == 1;
}

// Five digits at most keep value at or below 99999, so the sum cannot overflow before the range
// check. port is written only on success.
bool parse_port(std::string_view text, int& port) {
    if (text.empty() || text.size() > 5) return false;
    int value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return false;
    port = value;
    return true;
}

std::string escaped_component(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == '/' || c == '@' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}   // namespace

// The last colon starts a port, but after an opening bracket only if it follows the "]": "[::1]"
// keeps default_port, while "[::1]:88" gives port 88. A bracket left open fails the host checks.
// out is untouched on failure.
bool parse_endpoint(std::string_view text, int default_port, Endpoint& out) {
    std::string_view host = text;
    int port = default_port;
    const auto colon = text.rfind(':');
    const bool bracketed = !text.empty() && text.front() == '[';
    if (colon != std::string_view::npos && (!bracketed || colon > text.find(']'))) {
        host = text.substr(0, colon);
        if (!parse_port(text.substr(colon + 1), port)) return false;
    }
    if (!is_host_name_text(host) && !is_ipv6(host)) return false;
    out = Endpoint{std::string(host), port};
    return true;
}

bool valid_host_name(std::string_view text) {
    return is_host_name_text(text);
}

bool valid_realm(std::string_view text) {
    if (text.empty() || text.size() > 255) return false;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) return false;
        // The realm is copied unescaped into the libkrb5 profile and the principal, where these
        // characters would be read as syntax.
        if (std::string_view("=[]{}\"#;/@\\").find(c) != std::string_view::npos) return false;
    }
    return true;
}

std::string principal_for(const KerberosConfig& config, std::string_view name_utf8) {
    std::string lower(name_utf8);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string_view pattern = config.principal;
    std::string out;
    for (std::size_t at = 0; at < pattern.size();) {
        if (pattern.compare(at, 5, "REALM") == 0) {
            out += config.realm;
            at += 5;
        } else if (pattern.compare(at, 4, "NAME") == 0) {
            out += escaped_component(name_utf8);
            at += 4;
        } else if (pattern.compare(at, 4, "name") == 0) {
            out += escaped_component(lower);
            at += 4;
        } else {
            out += pattern[at++];
        }
    }
    return out;
}

}   // namespace nwcalls::krb
