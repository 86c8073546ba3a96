// One LDAP connection to a directory server, with every wait bounded: the
// connect by the connect timeout; the TLS handshake, each read and write of
// the socket and each answer by the answer timeout.
#pragma once

#include <ldap.h>
#include <sys/time.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "description.h"
#include "ldap_codes.h"

namespace nwcalls::ldap {

// At most this many entries of a search are kept (the rest are not read),
// and no message of the server may be larger than max_incoming bytes.
inline constexpr int max_entries = 256;
inline constexpr std::size_t max_incoming = 1024 * 1024;

// Session::open's answer when the connection's TLS settings cannot be put
// in place (a CA file that does not load): a fault of the description, not
// of the server.
inline constexpr NWCCODE kTlsSetupFailed = NWE_REQUESTER_FAILURE;

class Session {
public:
    Session();
    ~Session() { close(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Connects, and runs StartTLS when configured (a failed StartTLS never
    // falls back to a clear link). NWE_OK; or kTlsSetupFailed, or the link
    // code of the failure, with the reason in why (never a secret).
    NWCCODE open(const LdapConfig& config, std::string& why);
    NWCCODE open(const LdapConfig& config) {
        std::string why;
        return open(config, why);
    }
    void close();
    bool is_open() const { return m_ld != nullptr; }

    // Whether a password may travel over this link: TLS is in place, or the
    // socket's peer is a loopback address.
    bool link_is_private() const;
    // Whether the server has closed the link (or it broke) while nothing was
    // asked of it: the peer has shut its side (POLLRDHUP, POLLHUP) or the
    // stream has reached its end. A socket the server closed still has its
    // peer, so getpeername cannot tell.
    bool link_was_closed() const;

    // A simple bind, and the password modify extended operation of the
    // bound user, both with the password-policy request control (a bind
    // that only checks a password can go without). meanwhile runs once the
    // modify request is sent, while the server works on it. Each answer is
    // awaited once, for the answer timeout; a request that could not be
    // sent answers with sent false.
    Answer bind(const std::string& dn, const std::string& password, bool with_policy = true);
    Answer modify_password(const std::string& old_password, const std::string& new_password,
                           const std::function<void()>& meanwhile = {});
    // A modify request on dn (Active Directory's password change), with
    // meanwhile as for modify_password; and whether the link is encrypted
    // (TLS in place, wherever the peer is).
    Answer modify(const std::string& dn, LDAPMod** changes, const std::function<void()>& meanwhile = {});
    bool link_is_encrypted() const { return m_ld != nullptr && ldap_tls_inplace(m_ld); }

    // Entries of a search under base (scope LDAP_SCOPE_ONELEVEL or
    // LDAP_SCOPE_SUBTREE), with the first value of attribute for each, in
    // the order the server returns them; an entry without it gives an empty
    // value; at most limit (up to max_entries) of them, a longer answer cut
    // short and still LDAP_SUCCESS. Returns the LDAP result code.
    int search(const std::string& base, int scope, const std::string& filter, const std::string& attribute,
               std::vector<std::string>& values, int limit = max_entries);

private:
    bool set_tls(const LdapConfig& config, std::string& why);
    std::string diagnostic() const;
    int await(int msgid, LDAPMessage*& result);
    int no_answer(int rc, int msgid);
    Answer finish(int msgid);
    static int on_connect(LDAP* ld, Sockbuf* sb, LDAPURLDesc* url, sockaddr* address, ldap_conncb* callbacks);
    static void on_disconnect(LDAP* ld, Sockbuf* sb, ldap_conncb* callbacks);

    LDAP* m_ld = nullptr;
    timeval m_answer_timeout{};
    std::chrono::milliseconds m_answer_ms{0};
    ldap_conncb m_callbacks{};   // libldap keeps a pointer to it while m_ld lives
};

}   // namespace nwcalls::ldap
