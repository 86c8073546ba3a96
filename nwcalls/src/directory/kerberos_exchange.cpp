// A realm's KDCs and password service over TCP sockets of our own: every
// message framed by its four-byte length, every connect, write and read
// bounded, no thread. libkrb5's step-wise initial credentials
// (krb5_init_creds_step) hand us each request and take each reply, and
// the kpasswd request is built from libkrb5's AP-REQ and KRB-PRIV.
#include "kerberos_exchange.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <profile.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "wipe.h"

namespace nwcalls::krb {

namespace {

// No KDC or password service message is larger than this.
constexpr std::size_t max_reply = 64 * 1024;

// A kpasswd message's version: a password change (RFC 3244's 0x0001).
constexpr unsigned kChangePasswordVersion = 1;

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool wait_for(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = poll(&p, 1, remaining_ms(deadline));
        if (ready > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
        if (ready == 0 || errno != EINTR) return false;
    }
}

// A non-blocking TCP socket connected to the endpoint within the timeout,
// or -1.
int connect_within(const Endpoint& endpoint, std::chrono::milliseconds timeout) {
    std::string host = endpoint.host;
    if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(endpoint.port).c_str(), &hints, &found) != 0) return -1;
    const Clock::time_point deadline = Clock::now() + timeout;
    int connected = -1;
    for (addrinfo* a = found; a && connected < 0; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        int error = 0;
        socklen_t length = sizeof error;
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0 ||
            (errno == EINPROGRESS && wait_for(fd, POLLOUT, deadline) &&
             getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0))
            connected = fd;
        else
            close(fd);
    }
    freeaddrinfo(found);
    return connected;
}

// Writes all of bytes before the deadline; the number written.
std::size_t send_within(int fd, const std::string& bytes, Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!wait_for(fd, POLLOUT, deadline)) break;
        } else {
            break;
        }
    }
    return sent;
}

bool receive_within(int fd, char* into, std::size_t size, Clock::time_point deadline) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = recv(fd, into + got, size - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!wait_for(fd, POLLIN, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

std::string framed(const std::string& message) {
    const std::uint32_t n = static_cast<std::uint32_t>(message.size());
    const char length[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                            static_cast<char>(n)};
    return std::string(length, 4) + message;
}

// One framed reply, read before the deadline; false when none came whole.
bool receive_framed(int fd, std::string& reply, Clock::time_point deadline) {
    unsigned char length[4];
    if (!receive_within(fd, reinterpret_cast<char*>(length), 4, deadline)) return false;
    const std::size_t n = (std::size_t{length[0]} << 24) | (std::size_t{length[1]} << 16) |
                          (std::size_t{length[2]} << 8) | length[3];
    if (n == 0 || n > max_reply) return false;
    reply.assign(n, '\0');
    return receive_within(fd, reply.data(), n, deadline);
}

unsigned be16(const std::string& bytes, std::size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]);
}

void put_be16(std::string& out, std::size_t value) {
    out += static_cast<char>((value >> 8) & 0xff);
    out += static_cast<char>(value & 0xff);
}

krb5_data as_data(const std::string& bytes) {
    krb5_data d{};
    d.length = static_cast<unsigned>(bytes.size());
    d.data = const_cast<char*>(bytes.data());
    return d;
}

std::string as_string(const krb5_data& d) {
    return d.length > 0 ? std::string(d.data, d.length) : std::string();
}

std::string message_of(krb5_context context, krb5_error_code code) {
    const char* text = krb5_get_error_message(context, code);
    std::string message = text ? text : "";
    krb5_free_error_message(context, text);
    return message;
}

bool is_krb_error(const std::string& reply) {
    // A KRB-ERROR is application 30: its DER tag is 0x7E.
    return !reply.empty() && static_cast<unsigned char>(reply[0]) == 0x7E;
}

// The socket's address of the given end as libkrb5 takes one; false for
// a family the kpasswd messages cannot name.
bool socket_address(int fd, bool local, sockaddr_storage& storage, krb5_address& out) {
    socklen_t length = sizeof storage;
    const int rc = local ? getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length)
                         : getpeername(fd, reinterpret_cast<sockaddr*>(&storage), &length);
    if (rc != 0) return false;
    out.magic = KV5M_ADDRESS;
    if (storage.ss_family == AF_INET) {
        auto& in = reinterpret_cast<sockaddr_in&>(storage);
        out.addrtype = ADDRTYPE_INET;
        out.length = sizeof in.sin_addr;
        out.contents = reinterpret_cast<krb5_octet*>(&in.sin_addr);
        return true;
    }
    if (storage.ss_family == AF_INET6) {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(storage);
        out.addrtype = ADDRTYPE_INET6;
        out.length = sizeof in6.sin6_addr;
        out.contents = reinterpret_cast<krb5_octet*>(&in6.sin6_addr);
        return true;
    }
    return false;
}

// The result string as libkrb5 reads it. Active Directory sends its
// password policy there instead of a reason: 30 bytes, the first two 0.
void read_result_string(krb5_context context, const std::string& said, ChangeAnswer& answer) {
    answer.policy_only = said.size() == 30 && said[0] == 0 && said[1] == 0;
    krb5_data text = as_data(said);
    char* message = nullptr;
    if (krb5_chpw_message(context, &text, &message) == 0 && message) answer.result_text = message;
    krb5_free_string(context, message);
}

// The result code and string a KRB-ERROR in place of a reply carries in
// its e-data; the hard-error code when it carries none.
void read_error_reply(krb5_context context, const std::string& bytes, ChangeAnswer& answer) {
    krb5_data data = as_data(bytes);
    krb5_error* error = nullptr;
    answer.error = krb5_rd_error(context, &data, &error);
    if (answer.error != 0) return;
    answer.answered = true;
    answer.result_code = KRB5_KPASSWD_HARDERROR;
    const std::string e_data = as_string(error->e_data);
    if (e_data.size() >= 2) {
        answer.result_code = static_cast<int>(be16(e_data, 0));
        read_result_string(context, e_data.substr(2), answer);
    }
    krb5_free_error(context, error);
}

// The password service's reply: its result code and string, decrypted
// with the change's own auth context.
void read_change_reply(krb5_context context, krb5_auth_context auth, int fd, const std::string& reply,
                       ChangeAnswer& answer) {
    if (is_krb_error(reply)) return read_error_reply(context, reply, answer);
    answer.error = KRB5KRB_AP_ERR_MODIFIED;
    if (reply.size() < 6 || be16(reply, 0) != reply.size()) return;
    const std::size_t ap_rep_length = be16(reply, 4);
    if (6 + ap_rep_length > reply.size()) return;
    const std::string rest = reply.substr(6 + ap_rep_length);
    if (ap_rep_length == 0) return read_error_reply(context, rest, answer);
    const std::string ap_rep_bytes = reply.substr(6, ap_rep_length);
    krb5_data ap_rep = as_data(ap_rep_bytes);
    krb5_ap_rep_enc_part* rep = nullptr;
    if ((answer.error = krb5_rd_rep(context, auth, &ap_rep, &rep)) != 0) return;
    krb5_free_ap_rep_enc_part(context, rep);
    sockaddr_storage storage{};
    krb5_address remote{};
    if (!socket_address(fd, false, storage, remote)) return;
    if ((answer.error = krb5_auth_con_setaddrs(context, auth, nullptr, &remote)) != 0) return;
    krb5_data priv = as_data(rest), clear{};
    if ((answer.error = krb5_rd_priv(context, auth, &priv, &clear, nullptr)) != 0) return;
    const std::string result = as_string(clear);
    krb5_free_data_contents(context, &clear);
    answer.error = KRB5KRB_AP_ERR_MODIFIED;
    if (result.size() < 2) return;
    answer.error = 0;
    answer.answered = true;
    answer.result_code = static_cast<int>(be16(result, 0));
    read_result_string(context, result.substr(2), answer);
}

// The kpasswd request: the AP-REQ for the password service's ticket and
// the new password in a KRB-PRIV from this end of the socket. Empty on
// failure (error set).
std::string change_request(krb5_context context, krb5_auth_context& auth, krb5_creds& creds, int fd,
                           const std::string& new_password, krb5_error_code& error) {
    krb5_data ap_req{}, priv{};
    sockaddr_storage storage{};
    krb5_address local{};
    error = krb5_mk_req_extended(context, &auth, AP_OPTS_USE_SUBKEY, nullptr, &creds, &ap_req);
    if (error == 0) error = krb5_auth_con_setflags(context, auth, KRB5_AUTH_CONTEXT_DO_SEQUENCE);
    if (error == 0 && !socket_address(fd, true, storage, local)) error = KRB5_PROG_ATYPE_NOSUPP;
    if (error == 0) error = krb5_auth_con_setaddrs(context, auth, &local, nullptr);
    krb5_data clear = as_data(new_password);
    if (error == 0) error = krb5_mk_priv(context, auth, &clear, &priv, nullptr);
    std::string request;
    if (error == 0) {
        put_be16(request, 6 + ap_req.length + priv.length);
        put_be16(request, kChangePasswordVersion);
        put_be16(request, ap_req.length);
        request += as_string(ap_req) + as_string(priv);
    }
    krb5_free_data_contents(context, &ap_req);
    krb5_free_data_contents(context, &priv);
    return request;
}

}   // namespace

bool accepts_connections(const Endpoint& endpoint, std::chrono::milliseconds timeout) {
    const int fd = connect_within(endpoint, timeout);
    if (fd >= 0) close(fd);
    return fd >= 0;
}

std::string profile_text(const KerberosConfig& config) {
    std::string text =
        "[libdefaults]\n"
        " default_realm = " +
        config.realm +
        "\n"
        " dns_lookup_kdc = false\n"
        " dns_lookup_realm = false\n"
        " dns_canonicalize_hostname = false\n"
        " rdns = false\n"
        " udp_preference_limit = 1\n"
        " noaddresses = true\n"
        " allow_weak_crypto = false\n"
        "[realms]\n " +
        config.realm + " = {\n";
    // The messages travel through this file's own sockets; the KDCs are
    // named all the same, each as a primary one, so that nothing libkrb5
    // does of its own could look further (in DNS) for one.
    for (const Endpoint& kdc : config.kdcs)
        text += "  kdc = " + kdc.text() + "\n  primary_kdc = " + kdc.text() + "\n";
    text += "  kpasswd_server = " + config.kpasswd_server.text() + "\n }\n";
    return text;
}

Realm::Realm(const KerberosConfig& config, std::size_t& preferred_kdc)
    : m_config(config), m_preferred(preferred_kdc) {
    const std::string text = profile_text(config);
    m_profile_fd = memfd_create("nwcalls-krb5.conf", MFD_CLOEXEC);
    if (m_profile_fd < 0 || ::write(m_profile_fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        return;
    const std::string path = "/proc/self/fd/" + std::to_string(m_profile_fd);
    profile_t profile = nullptr;
    if (profile_init_path(path.c_str(), &profile) != 0) return;
    // Secure: no KRB5_CONFIG, KRB5_TRACE or other variable of the
    // environment has a say.
    if (krb5_init_context_profile(profile, KRB5_INIT_CONTEXT_SECURE, &m_context) != 0) m_context = nullptr;
    profile_release(profile);
}

Realm::~Realm() {
    if (m_context) krb5_free_context(m_context);
    if (m_profile_fd >= 0) ::close(m_profile_fd);
}

krb5_error_code Realm::ask_kdcs(const krb5_data& request, std::string& reply) {
    const std::string message = framed(as_string(request));
    const std::size_t count = m_config.kdcs.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t k = (m_preferred + i) % count;
        const int fd = connect_within(m_config.kdcs[k], m_config.connect_timeout);
        if (fd < 0) continue;
        const Clock::time_point deadline = Clock::now() + m_config.answer_timeout;
        const bool answered =
            send_within(fd, message, deadline) == message.size() && receive_framed(fd, reply, deadline);
        close(fd);
        if (!answered) continue;
        m_preferred = k;
        return 0;
    }
    return KRB5_KDC_UNREACH;
}

krb5_error_code Realm::log_in(const std::string& principal, const std::string& password, krb5_creds& creds,
                              std::string& message) {
    if (!m_context) return KRB5_CONFIG_BADFORMAT;
    krb5_principal client = nullptr;
    krb5_get_init_creds_opt* options = nullptr;
    krb5_init_creds_context ctx = nullptr;
    krb5_error_code rc = krb5_parse_name(m_context, principal.c_str(), &client);
    if (rc == 0) rc = krb5_get_init_creds_opt_alloc(m_context, &options);
    if (rc == 0) {
        // A short-lived, initial ticket for the password service alone.
        krb5_get_init_creds_opt_set_tkt_life(options, 300);
        krb5_get_init_creds_opt_set_renew_life(options, 0);
        krb5_get_init_creds_opt_set_forwardable(options, 0);
        krb5_get_init_creds_opt_set_proxiable(options, 0);
        krb5_get_init_creds_opt_set_change_password_prompt(options, 0);
        rc = krb5_init_creds_init(m_context, client, nullptr, nullptr, 0, options, &ctx);
    }
    if (rc == 0) rc = krb5_init_creds_set_service(m_context, ctx, "kadmin/changepw");
    if (rc == 0) rc = krb5_init_creds_set_password(m_context, ctx, password.c_str());
    std::string reply;
    for (unsigned flags = KRB5_INIT_CREDS_STEP_FLAG_CONTINUE;
         rc == 0 && (flags & KRB5_INIT_CREDS_STEP_FLAG_CONTINUE);) {
        krb5_data in = as_data(reply), out{}, realm{};
        flags = 0;
        rc = krb5_init_creds_step(m_context, ctx, &in, &out, &realm, &flags);
        if (rc == 0 && (flags & KRB5_INIT_CREDS_STEP_FLAG_CONTINUE)) rc = ask_kdcs(out, reply);
        krb5_free_data_contents(m_context, &out);
        krb5_free_data_contents(m_context, &realm);
    }
    if (rc == 0) rc = krb5_init_creds_get_creds(m_context, ctx, &creds);
    if (rc != 0) message = message_of(m_context, rc);
    krb5_init_creds_free(m_context, ctx);
    krb5_get_init_creds_opt_free(m_context, options);
    krb5_free_principal(m_context, client);
    return rc;
}

krb5_error_code Realm::principal_state(const std::string& principal) {
    if (!m_context) return KRB5_KDC_UNREACH;
    krb5_principal client = nullptr;
    krb5_init_creds_context ctx = nullptr;
    krb5_error_code rc = krb5_parse_name(m_context, principal.c_str(), &client);
    if (rc == 0) rc = krb5_init_creds_init(m_context, client, nullptr, nullptr, 0, nullptr, &ctx);
    if (rc == 0) rc = krb5_init_creds_set_service(m_context, ctx, "kadmin/changepw");
    krb5_data empty{}, out{}, realm{};
    unsigned flags = 0;
    if (rc == 0) rc = krb5_init_creds_step(m_context, ctx, &empty, &out, &realm, &flags);
    std::string reply;
    // Only the first answer is read: the next step would want a password.
    if (rc == 0) rc = ask_kdcs(out, reply);
    if (rc == 0) {
        rc = KRB5KDC_ERR_PREAUTH_REQUIRED;
        krb5_data data = as_data(reply);
        krb5_error* error = nullptr;
        if (is_krb_error(reply) && krb5_rd_error(m_context, &data, &error) == 0) {
            rc = static_cast<krb5_error_code>(ERROR_TABLE_BASE_krb5 + error->error);
            krb5_free_error(m_context, error);
        }
    }
    krb5_free_data_contents(m_context, &out);
    krb5_free_data_contents(m_context, &realm);
    krb5_init_creds_free(m_context, ctx);
    krb5_free_principal(m_context, client);
    return rc;
}

krb5_error_code principal_state(const KerberosConfig& config, const std::string& principal) {
    std::size_t preferred_kdc = 0;
    return Realm(config, preferred_kdc).principal_state(principal);
}

ChangeAnswer Realm::change(krb5_creds& creds, const std::string& new_password) {
    ChangeAnswer answer;
    if (!m_context) {
        answer.error = KRB5_CONFIG_BADFORMAT;
        return answer;
    }
    const int fd = connect_within(m_config.kpasswd_server, m_config.connect_timeout);
    if (fd < 0) {
        answer.error = KRB5_KDC_UNREACH;
        return answer;
    }
    krb5_auth_context auth = nullptr;
    std::string request = change_request(m_context, auth, creds, fd, new_password, answer.error);
    if (answer.error == 0) {
        const std::string message = framed(request);
        answer.sent_at = Clock::now();
        const Clock::time_point deadline = answer.sent_at + m_config.answer_timeout;
        // Only a request that went out whole can be acted on.
        answer.sent = send_within(fd, message, deadline) == message.size();
        std::string reply;
        if (answer.sent && receive_framed(fd, reply, deadline))
            read_change_reply(m_context, auth, fd, reply, answer);
    }
    wipe(request);
    close(fd);
    if (auth) krb5_auth_con_free(m_context, auth);
    return answer;
}

}   // namespace nwcalls::krb
