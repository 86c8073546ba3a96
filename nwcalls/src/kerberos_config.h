// A Kerberos realm's entry in the workstation's description: the realm, its
// KDCs and password service, how a user name becomes a principal, and how
// long to wait for them.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace nwcalls::krb {

// A server's address: a host name, an IPv4 address or a bracketed IPv6
// address, and a port.
struct Endpoint {
    std::string host;
    int port = 0;
    std::string text() const { return host + ":" + std::to_string(port); }
};

inline constexpr int kdc_port = 88;
inline constexpr int kpasswd_port = 464;

struct KerberosConfig {
    std::string realm;
    std::vector<Endpoint> kdcs;                        // tried in this order
    Endpoint kpasswd_server;                           // the password service (RFC 3244)
    std::string principal = "NAME@REALM";              // NAME: the user name, name: in lower case
    std::chrono::milliseconds connect_timeout{3000};   // each TCP connect
    std::chrono::milliseconds answer_timeout{5000};    // each answer of a server
};

// Reads a "host:port" (or "host", taking default_port); false when it is
// not one. Only names and addresses: nothing that could mean more in the
// library's own configuration.
bool parse_endpoint(std::string_view text, int default_port, Endpoint& out);

// Whether text is a DNS name (letters, digits, "-" and ".").
bool valid_host_name(std::string_view text);

// Whether text can be a realm name (printable ASCII, none of the
// configuration syntax's own characters).
bool valid_realm(std::string_view text);

// The principal for a user name (UTF-8) by the pattern: NAME is the name as
// given, name the name in lower case, REALM the realm. The name's own "/",
// "@" and "\" are escaped, so that it stays one component of one principal.
std::string principal_for(const KerberosConfig& config, std::string_view name_utf8);

}   // namespace nwcalls::krb
