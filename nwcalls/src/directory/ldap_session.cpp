// The LDAP connection of a directory transport. Only asynchronous calls are
// used for bind and password modify: the synchronous ones drop the response
// controls, and the password-policy control is the server's reason.
#include "ldap_session.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace nwcalls::ldap {

namespace {

timeval to_timeval(std::chrono::milliseconds ms) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
    return tv;
}

berval as_berval(const std::string& text) {
    return berval{text.size(), const_cast<char*>(text.data())};
}

bool is_loopback(const sockaddr_storage& peer) {
    if (peer.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(peer);
        return (ntohl(in.sin_addr.s_addr) >> 24) == 127;
    }
    if (peer.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&in6)) return true;
        return IN6_IS_ADDR_V4MAPPED(&in6) && in6.s6_addr[12] == 127;
    }
    return false;
}

// A socket layer under libldap's own (and under TLS) that makes every read
// and write give up after the answer timeout (its milliseconds are the
// layer's private pointer). A blocking socket has SO_RCVTIMEO/SO_SNDTIMEO,
// and its EAGAIN means they ran out. libldap makes the socket non-blocking
// for the TLS handshake and then retries EAGAIN without waiting or end;
// there the layer waits for the socket itself. Either way the caller sees
// ETIMEDOUT, a failure, where it would have retried. Writes go to the
// socket with MSG_NOSIGNAL: a write to a link the server has closed (the
// unbind and TLS close of a dead link) is an EPIPE, never a SIGPIPE that
// would end the program.
ber_slen_t timed(Sockbuf_IO_Desc* layer, bool reading, void* buffer, ber_len_t length) {
    ber_socket_t fd = -1;
    if (ber_sockbuf_ctrl(layer->sbiod_sb, LBER_SB_OPT_GET_FD, &fd) != 1 || fd < 0) {
        errno = EBADF;
        return -1;
    }
    for (;;) {
        const ber_slen_t n =
            reading ? LBER_SBIOD_READ_NEXT(layer, buffer, length) : send(fd, buffer, length, MSG_NOSIGNAL);
        if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return n;
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0) return n;
        if (!(flags & O_NONBLOCK)) {
            errno = ETIMEDOUT;
            return n;
        }
        const auto* limit = static_cast<const std::chrono::milliseconds*>(layer->sbiod_pvt);
        pollfd wait{fd, static_cast<short>(reading ? POLLIN : POLLOUT), 0};
        const int ready = poll(&wait, 1, static_cast<int>(limit->count()));
        if (ready == 0) errno = ETIMEDOUT;
        if (ready <= 0) return -1;
    }
}

ber_slen_t limited_read(Sockbuf_IO_Desc* layer, void* buffer, ber_len_t length) {
    return timed(layer, true, buffer, length);
}

ber_slen_t limited_write(Sockbuf_IO_Desc* layer, void* buffer, ber_len_t length) {
    return timed(layer, false, buffer, length);
}

int keep_limit(Sockbuf_IO_Desc* layer, void* limit) {
    layer->sbiod_pvt = limit;
    return 0;
}

int pass_control(Sockbuf_IO_Desc* layer, int option, void* argument) {
    return LBER_SBIOD_CTRL_NEXT(layer, option, argument);
}

Sockbuf_IO time_limit_layer{keep_limit, nullptr, pass_control, limited_read, limited_write, nullptr};

// The password-policy request control, sent with bind and password modify.
class PolicyRequest {
public:
    explicit PolicyRequest(LDAP* ld) {
        if (ldap_create_passwordpolicy_control(ld, &m_controls[0]) != LDAP_SUCCESS) m_controls[0] = nullptr;
    }
    ~PolicyRequest() {
        if (m_controls[0]) ldap_control_free(m_controls[0]);
    }
    PolicyRequest(const PolicyRequest&) = delete;
    PolicyRequest& operator=(const PolicyRequest&) = delete;
    LDAPControl** controls() { return m_controls[0] ? m_controls.data() : nullptr; }

private:
    std::array<LDAPControl*, 2> m_controls{};
};

}   // namespace

Session::Session() {
    m_callbacks.lc_add = on_connect;
    m_callbacks.lc_del = on_disconnect;
    m_callbacks.lc_arg = this;
}

// Runs once the TCP connect is done, before any TLS handshake: from here on
// every read and write of the socket gives up after the answer timeout (a
// server that stalls mid-handshake or mid-message would otherwise hold a
// blocking read for ever), and no message may outgrow max_incoming.
int Session::on_connect(LDAP*, Sockbuf* sb, LDAPURLDesc*, sockaddr*, ldap_conncb* callbacks) {
    const auto* session = static_cast<const Session*>(callbacks->lc_arg);
    ber_socket_t fd = -1;
    if (ber_sockbuf_ctrl(sb, LBER_SB_OPT_GET_FD, &fd) != 1 || fd < 0) return -1;
    const timeval limit = session->m_answer_timeout;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0)
        return -1;
    ber_len_t largest = max_incoming;
    if (ber_sockbuf_ctrl(sb, LBER_SB_OPT_SET_MAX_INCOMING, &largest) != 1) return -1;
    return ber_sockbuf_add_io(sb, &time_limit_layer, LBER_SBIOD_LEVEL_PROVIDER + 1,
                              const_cast<std::chrono::milliseconds*>(&session->m_answer_ms));
}

void Session::on_disconnect(LDAP*, Sockbuf*, ldap_conncb*) {}

// The connection's own TLS context: the certificate demanded and checked
// against the description's CAs (or the system's), at least TLS 1.2 and
// the library's default ciphers. Each of these overrides what libldap took
// from the environment (LDAPTLS_*) and the user's ldaprc, and the context is
// made from them alone. Without a context of its own the connection would
// fall back to libldap's process-wide one, which follows those settings.
bool Session::set_tls(const LdapConfig& config, std::string& why) {
    const int demand = LDAP_OPT_X_TLS_DEMAND;
    const int allow = LDAP_OPT_X_TLS_ALLOW;
    const int tls12 = LDAP_OPT_X_TLS_PROTOCOL_TLS1_2;
    const int client_context = 0;
    struct Setting {
        int option;
        const void* value;
        const char* what;
    };
    const Setting settings[] = {
        {LDAP_OPT_X_TLS_REQUIRE_CERT, &demand, "certificate checks"},
        {LDAP_OPT_X_TLS_REQUIRE_SAN, &allow, "name checks"},
        {LDAP_OPT_X_TLS_PROTOCOL_MIN, &tls12, "the lowest TLS version"},
        {LDAP_OPT_X_TLS_CIPHER_SUITE, nullptr, "the ciphers"},
        {LDAP_OPT_X_TLS_CACERTDIR, nullptr, "the CA folder"},
        {LDAP_OPT_X_TLS_CACERTFILE, config.ca_file.empty() ? nullptr : config.ca_file.c_str(), "the CA file"},
        {LDAP_OPT_X_TLS_NEWCTX, &client_context, "the TLS context"},
    };
    for (const Setting& s : settings) {
        if (ldap_set_option(m_ld, s.option, s.value) == LDAP_OPT_SUCCESS) continue;
        why = std::string("cannot set ") + s.what;
        if (s.option == LDAP_OPT_X_TLS_NEWCTX && !config.ca_file.empty())
            why = "cannot be loaded as PEM CA certificates";
        return false;
    }
    return true;
}

NWCCODE Session::open(const LdapConfig& config, std::string& why) {
    close();
    if (ldap_initialize(&m_ld, config.uri.c_str()) != LDAP_SUCCESS) {
        m_ld = nullptr;
        why = "libldap does not take the URI";
        return NWE_CONN_DROPPED;
    }
    // libldap speaks version 2 unless told; without both timeouts a server
    // that accepts the connection and never answers would hang the program.
    const int version = LDAP_VERSION3;
    const timeval connect_timeout = to_timeval(config.connect_timeout);
    m_answer_timeout = to_timeval(config.answer_timeout);
    m_answer_ms = config.answer_timeout;
    const bool tls = config.start_tls || config.uri.rfind("ldaps://", 0) == 0;
    if (ldap_set_option(m_ld, LDAP_OPT_PROTOCOL_VERSION, &version) != LDAP_OPT_SUCCESS ||
        ldap_set_option(m_ld, LDAP_OPT_NETWORK_TIMEOUT, &connect_timeout) != LDAP_OPT_SUCCESS ||
        ldap_set_option(m_ld, LDAP_OPT_TIMEOUT, &m_answer_timeout) != LDAP_OPT_SUCCESS ||
        ldap_set_option(m_ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF) != LDAP_OPT_SUCCESS ||
        ldap_set_option(m_ld, LDAP_OPT_CONNECT_CB, &m_callbacks) != LDAP_OPT_SUCCESS) {
        close();
        why = "libldap does not take the connection's settings";
        return NWE_CONN_DROPPED;
    }
    if (tls && !set_tls(config, why)) {
        close();
        return kTlsSetupFailed;
    }
    int rc = ldap_connect(m_ld);
    std::string step = "cannot connect to " + config.uri;
    if (rc == LDAP_SUCCESS && config.start_tls) {
        step = "StartTLS with " + config.uri + " failed";
        rc = ldap_start_tls_s(m_ld, nullptr, nullptr);
    }
    if (rc != LDAP_SUCCESS) {
        why = step + ": " + ldap_err2string(rc) + diagnostic();
        // libldap says no more of a TLS handshake that failed.
        if (tls && rc == LDAP_CONNECT_ERROR)
            why += " (the TLS handshake failed: a certificate that does not verify?)";
        close();
        return link_code(rc);
    }
    return NWE_OK;
}

// libldap's own words on the last failure (a certificate that fails
// verification, say), as ": ..." for a reason; empty when it has none.
std::string Session::diagnostic() const {
    char* text = nullptr;
    if (ldap_get_option(m_ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &text) != LDAP_OPT_SUCCESS || text == nullptr)
        return {};
    const bool says_something = text[0] != '\0' && std::strcmp(text, "(unknown error code)") != 0;
    std::string said = says_something ? std::string(" (") + text + ")" : "";
    ldap_memfree(text);
    return said;
}

void Session::close() {
    if (m_ld) ldap_unbind_ext_s(m_ld, nullptr, nullptr);
    m_ld = nullptr;
}

bool Session::link_was_closed() const {
    if (!m_ld) return true;
    ber_socket_t fd = -1;
    if (ldap_get_option(m_ld, LDAP_OPT_DESC, &fd) != LDAP_OPT_SUCCESS || fd < 0) return true;
    pollfd link{fd, static_cast<short>(POLLIN | POLLRDHUP), 0};
    const int ready = poll(&link, 1, 0);
    if (ready < 0) return true;
    if (ready == 0) return false;
    if (link.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) return true;
    // Readable while no answer is due: the end of the stream, or bytes that
    // do not end it (a TLS 1.3 session ticket the handshake left unread).
    char byte = 0;
    const ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

bool Session::link_is_private() const {
    if (!m_ld) return false;
    if (ldap_tls_inplace(m_ld)) return true;
    ber_socket_t fd = -1;
    if (ldap_get_option(m_ld, LDAP_OPT_DESC, &fd) != LDAP_OPT_SUCCESS || fd < 0) return false;
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
    return is_loopback(peer);
}

// Waits for the whole answer to msgid. On no answer in time the request is
// abandoned and LDAP_TIMEOUT returned.
int Session::await(int msgid, LDAPMessage*& result) {
    result = nullptr;
    timeval timeout = m_answer_timeout;
    const int rc = ldap_result(m_ld, msgid, LDAP_MSG_ALL, &timeout, &result);
    if (rc > 0) return LDAP_SUCCESS;
    if (result) ldap_msgfree(result);
    result = nullptr;
    return no_answer(rc, msgid);
}

// The code for ldap_result's rc of 0 (nothing in time: the request is
// abandoned) or below (the link failed).
int Session::no_answer(int rc, int msgid) {
    if (rc == 0) {
        ldap_abandon_ext(m_ld, msgid, nullptr, nullptr);
        return LDAP_TIMEOUT;
    }
    int error = LDAP_SERVER_DOWN;
    ldap_get_option(m_ld, LDAP_OPT_RESULT_CODE, &error);
    return error < 0 ? error : LDAP_SERVER_DOWN;
}

Answer Session::finish(int msgid) {
    Answer answer;
    LDAPMessage* result = nullptr;
    answer.result = await(msgid, result);
    if (answer.result != LDAP_SUCCESS) return answer;
    int error = LDAP_OTHER;
    char* text = nullptr;
    LDAPControl** controls = nullptr;
    const int rc = ldap_parse_result(m_ld, result, &error, nullptr, &text, nullptr, &controls, 1);
    answer.result = rc == LDAP_SUCCESS ? error : rc;
    if (text) answer.text = text;
    ldap_memfree(text);
    if (LDAPControl* policy = ldap_control_find(LDAP_CONTROL_PASSWORDPOLICYRESPONSE, controls, nullptr)) {
        ber_int_t expire = -1, grace = -1;
        LDAPPasswordPolicyError error_value = PP_noError;
        if (ldap_parse_passwordpolicy_control(m_ld, policy, &expire, &grace, &error_value) == LDAP_SUCCESS)
            answer.policy = error_value;
    }
    ldap_controls_free(controls);
    return answer;
}

Answer Session::bind(const std::string& dn, const std::string& password, bool with_policy) {
    if (!m_ld) return Answer{LDAP_SERVER_DOWN, PP_noError, {}};
    PolicyRequest request(m_ld);
    berval credentials = as_berval(password);
    int msgid = -1;
    const int rc = ldap_sasl_bind(m_ld, dn.c_str(), LDAP_SASL_SIMPLE, &credentials,
                                  with_policy ? request.controls() : nullptr, nullptr, &msgid);
    if (rc != LDAP_SUCCESS) return Answer{rc, PP_noError, {}};
    return finish(msgid);
}

Answer Session::modify_password(const std::string& old_password, const std::string& new_password,
                                const std::function<void()>& meanwhile) {
    if (!m_ld) return Answer{LDAP_SERVER_DOWN, PP_noError, {}, false};
    PolicyRequest request(m_ld);
    berval old_value = as_berval(old_password);
    berval new_value = as_berval(new_password);
    int msgid = -1;
    // No user identity: the server changes the password of the bound user.
    const int rc = ldap_passwd(m_ld, nullptr, &old_value, &new_value, request.controls(), nullptr, &msgid);
    if (rc != LDAP_SUCCESS) return Answer{rc, PP_noError, {}, false};
    if (meanwhile) meanwhile();
    return finish(msgid);
}

int Session::search(const std::string& base, int scope, const std::string& filter, const std::string& attribute,
                    std::vector<std::string>& values, int limit) {
    limit = std::clamp(limit, 1, max_entries);
    values.clear();
    if (!m_ld) return LDAP_SERVER_DOWN;
    std::array<char*, 2> attributes = {const_cast<char*>(attribute.c_str()), nullptr};
    timeval time_limit = m_answer_timeout;
    int msgid = -1;
    int rc = ldap_search_ext(m_ld, base.c_str(), scope, filter.c_str(), attributes.data(), 0, nullptr, nullptr,
                             &time_limit, limit, &msgid);
    if (rc != LDAP_SUCCESS) return rc;
    // One message at a time, so that a server that ignores the size limit
    // cannot make the library hold more than max_entries entries.
    const auto deadline = std::chrono::steady_clock::now() + m_answer_ms;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        timeval timeout = to_timeval(left.count() > 0 ? left : std::chrono::milliseconds(0));
        LDAPMessage* message = nullptr;
        rc = left.count() > 0 ? ldap_result(m_ld, msgid, LDAP_MSG_ONE, &timeout, &message) : 0;
        if (rc <= 0) {
            if (message) ldap_msgfree(message);
            return no_answer(rc, msgid);
        }
        if (rc == LDAP_RES_SEARCH_ENTRY) {
            if (values.size() == static_cast<std::size_t>(limit)) {
                ldap_msgfree(message);
                ldap_abandon_ext(m_ld, msgid, nullptr, nullptr);
                return LDAP_SUCCESS;
            }
            berval** found = ldap_get_values_len(m_ld, message, attribute.c_str());
            values.emplace_back(found && found[0] ? std::string(found[0]->bv_val, found[0]->bv_len)
                                                  : std::string());
            ldap_value_free_len(found);
        }
        if (rc != LDAP_RES_SEARCH_RESULT) {
            ldap_msgfree(message);
            continue;
        }
        int error = LDAP_OTHER;
        rc = ldap_parse_result(m_ld, message, &error, nullptr, nullptr, nullptr, nullptr, 1);
        if (rc != LDAP_SUCCESS) return rc;
        return error == LDAP_SIZELIMIT_EXCEEDED ? LDAP_SUCCESS : error;
    }
}

Answer Session::modify(const std::string& dn, LDAPMod** changes, const std::function<void()>& meanwhile) {
    if (!m_ld) return Answer{LDAP_SERVER_DOWN, PP_noError, {}, false};
    int msgid = -1;
    const int rc = ldap_modify_ext(m_ld, dn.c_str(), changes, nullptr, nullptr, &msgid);
    if (rc != LDAP_SUCCESS) return Answer{rc, PP_noError, {}, false};
    if (meanwhile) meanwhile();
    return finish(msgid);
}

}   // namespace nwcalls::ldap
