// One LDAP connection to a directory server, with every wait bounded: the
// connect by the connect timeout, each answer by the answer timeout.
#pragma once

#include <ldap.h>
#include <sys/time.h>

#include <string>
#include <vector>

#include "ldap_codes.h"
#include "ldap_config.h"

namespace nwcalls::ldap {

class Session {
public:
    Session() = default;
    ~Session() { close(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Connects, and runs StartTLS when configured (a failed StartTLS never
    // falls back to a clear link). NWE_OK, or the link code of the failure.
    NWCCODE open(const DirectoryConfig& config);
    void close();
    bool is_open() const { return m_ld != nullptr; }

    // Whether a password may travel over this link: TLS is in place, or the
    // socket's peer is a loopback address.
    bool link_is_private() const;
    // Whether the session still has a socket connected to its peer (a
    // server that went away since the last call leaves it without).
    bool link_is_open() const;

    // A simple bind, and the password modify extended operation of the
    // bound user, both with the password-policy request control.
    Answer bind(const std::string& dn, const std::string& password);
    Answer modify_password(const std::string& old_password, const std::string& new_password);

    // Entries of a search under base (scope LDAP_SCOPE_ONELEVEL or
    // LDAP_SCOPE_SUBTREE), with the first value of attribute for each, in
    // the order the server returns them; an entry without it gives an empty
    // value. Returns the LDAP result code.
    int search(const std::string& base, int scope, const std::string& filter, const std::string& attribute,
               std::vector<std::string>& values);

private:
    int await(int msgid, LDAPMessage*& result);
    Answer finish(int msgid);

    LDAP* m_ld = nullptr;
    timeval m_answer_timeout{};
};

}   // namespace nwcalls::ldap
