// Syntax checks of a directory server's address and names, for the
// description reader: an LDAP URI (RFC 4516, the scheme, host and port
// only), a distinguished name (RFC 4514) and an attribute name. Plain text
// rules, so that reading a description never needs the LDAP library.
#pragma once

#include <string_view>

namespace nwcalls {

// "ldap://host[:port][/]" or "ldaps://host[:port][/]": host a name, an
// IPv4 address or a bracketed IPv6 one; port 1 to 65535. secure is set for
// ldaps://.
bool is_server_uri(std::string_view uri, bool& secure);

// One or more RDNs separated by ","; each one or more "type=value" joined
// by "+"; types are names or numeric OIDs; values escape the special
// characters with "\" (or are "#" and hex).
bool is_distinguished_name(std::string_view dn);

// A letter, then letters, digits and "-".
bool is_attribute_name(std::string_view name);

}   // namespace nwcalls
