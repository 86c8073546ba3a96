// The LDAP connection of a directory transport. Only asynchronous calls are
// used for bind and password modify: the synchronous ones drop the response
// controls, and the password-policy control is the server's reason.
#include "ldap_session.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <chrono>

namespace nwcalls::ldap {

namespace {

// Whole seconds and the rest are split because tv_usec has to stay below one million: 3500 ms
// gives 3 s and 500000 us.
timeval to_timeval(std::chrono::milliseconds ms) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
    return tv;
}

// Borrows the string's bytes instead of copying them, so text has to outlive the call that uses
// the result. The explicit length lets a NUL byte inside the text pass. The const_cast is needed
// because bv_val is a non-const pointer.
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

// The password-policy request control, sent with bind and password modify.
class PolicyRequest {
public:
    explicit PolicyRequest(LDAP* ld) {
        // If the control cannot be built, controls() gives null and the request still goes out,
        // only without asking for the policy reason.
        if (ldap_create_passwordpolicy_control(ld, &m_controls[0]) != LDAP_SUCCESS) m_controls[0] = nullptr;
    }
    ~PolicyRequest() {
        if (m_controls[0]) ldap_control_free(m_controls[0]);
    }
    // The destructor frees the control, so a copy would free it a second time.
    PolicyRequest(const PolicyRequest&) = delete;
    PolicyRequest& operator=(const PolicyRequest&) = delete;
    LDAPControl** controls() { return m_controls[0] ? m_controls.data() : nullptr; }

private:
    // libldap expects a null-terminated list, so the second slot stays null.
    std::array<LDAPControl*, 2> m_controls{};
};

}   // namespace

NWCCODE Session::open(const DirectoryConfig& config) {
    // Lets open be called again on a session already in use without leaking the earlier handle.
    close();
    if (ldap_initialize(&m_ld, config.uri.c_str()) != LDAP_SUCCESS) {
        m_ld = nullptr;
        return NWE_CONN_DROPPED;
    }
    // libldap speaks version 2 unless told; without both timeouts a server
    // that accepts the connection and never answers would hang the program.
    const int version = LDAP_VERSION3;
    const timeval connect_timeout = to_timeval(config.connect_timeout);
    m_answer_timeout = to_timeval(config.answer_timeout);
    const int demand = LDAP_OPT_X_TLS_DEMAND;
    const int client_context = 0;
    ldap_set_option(m_ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(m_ld, LDAP_OPT_NETWORK_TIMEOUT, &connect_timeout);
    ldap_set_option(m_ld, LDAP_OPT_TIMEOUT, &m_answer_timeout);
    ldap_set_option(m_ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    ldap_set_option(m_ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
    if (!config.ca_file.empty()) ldap_set_option(m_ld, LDAP_OPT_X_TLS_CACERTFILE, config.ca_file.c_str());
    // Has to come after the other TLS options, since the new context is built from the values set
    // so far; 0 asks for a client context.
    ldap_set_option(m_ld, LDAP_OPT_X_TLS_NEWCTX, &client_context);

    // ldap_initialize only prepares the handle. Connecting here makes an unreachable server fail
    // in open rather than at the first bind, and gives link_is_private a socket to look at.
    int rc = ldap_connect(m_ld);
    if (rc == LDAP_SUCCESS && config.start_tls) rc = ldap_start_tls_s(m_ld, nullptr, nullptr);
    if (rc != LDAP_SUCCESS) {
        close();
        return link_code(rc);
    }
    return NWE_OK;
}

// Resetting the pointer makes a second call harmless, which matters because open, its failure path
// and the destructor all come through here.
void Session::close() {
    if (m_ld) ldap_unbind_ext_s(m_ld, nullptr, nullptr);
    m_ld = nullptr;
}

bool Session::link_is_open() const {
    if (!m_ld) return false;
    ber_socket_t fd = -1;
    if (ldap_get_option(m_ld, LDAP_OPT_DESC, &fd) != LDAP_OPT_SUCCESS || fd < 0) return false;
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    return getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

// Every doubtful case answers false: no handle, no descriptor, or a peer that cannot be read. TLS
// is enough whatever the peer's address.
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
    if (rc == 0) {
        // Tells the server and libldap to drop the request, so that a late answer is not kept for
        // a msgid nobody waits for.
        ldap_abandon_ext(m_ld, msgid, nullptr, nullptr);
        return LDAP_TIMEOUT;
    }
    int error = LDAP_SERVER_DOWN;
    ldap_get_option(m_ld, LDAP_OPT_RESULT_CODE, &error);
    // Only libldap's own negative codes are passed on. A leftover 0 would read as success and a
    // positive code as the server's verdict, so both become LDAP_SERVER_DOWN.
    return error < 0 ? error : LDAP_SERVER_DOWN;
}

// The shared second half of bind and modify_password: waits for the answer, then takes out the
// result code, the server's text and the policy error. Without an answer only the result is set.
Answer Session::finish(int msgid) {
    Answer answer;
    LDAPMessage* result = nullptr;
    answer.result = await(msgid, result);
    if (answer.result != LDAP_SUCCESS) return answer;
    int error = LDAP_OTHER;
    char* text = nullptr;
    LDAPControl** controls = nullptr;
    // The final 1 frees result here, so it must not be touched afterwards; text and controls are
    // separate allocations, freed below.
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

Answer Session::bind(const std::string& dn, const std::string& password) {
    if (!m_ld) return Answer{LDAP_SERVER_DOWN, PP_noError, {}};
    PolicyRequest request(m_ld);
    berval credentials = as_berval(password);
    int msgid = -1;
    const int rc =
        ldap_sasl_bind(m_ld, dn.c_str(), LDAP_SASL_SIMPLE, &credentials, request.controls(), nullptr, &msgid);
    // A failure here means no request is pending, so there is nothing to wait for.
    if (rc != LDAP_SUCCESS) return Answer{rc, PP_noError, {}};
    return finish(msgid);
}

// Relies on an earlier successful bind on this same session, as the request itself names no user.
Answer Session::modify_password(const std::string& old_password, const std::string& new_password) {
    if (!m_ld) return Answer{LDAP_SERVER_DOWN, PP_noError, {}};
    PolicyRequest request(m_ld);
    berval old_value = as_berval(old_password);
    berval new_value = as_berval(new_password);
    int msgid = -1;
    // No user identity: the server changes the password of the bound user.
    const int rc = ldap_passwd(m_ld, nullptr, &old_value, &new_value, request.controls(), nullptr, &msgid);
    if (rc != LDAP_SUCCESS) return Answer{rc, PP_noError, {}};
    return finish(msgid);
}

int Session::search(const std::string& base, int scope, const std::string& filter, const std::string& attribute,
                    std::vector<std::string>& values) {
    values.clear();
    if (!m_ld) return LDAP_SERVER_DOWN;
    std::array<char*, 2> attributes = {const_cast<char*>(attribute.c_str()), nullptr};
    // Sent along as the server's own time limit for the search; await separately bounds the wait
    // on this side.
    timeval limit = m_answer_timeout;
    int msgid = -1;
    int rc = ldap_search_ext(m_ld, base.c_str(), scope, filter.c_str(), attributes.data(), 0, nullptr, nullptr,
                             &limit, 0, &msgid);
    if (rc != LDAP_SUCCESS) return rc;
    LDAPMessage* result = nullptr;
    rc = await(msgid, result);
    if (rc != LDAP_SUCCESS) return rc;
    for (LDAPMessage* entry = ldap_first_entry(m_ld, result); entry; entry = ldap_next_entry(m_ld, entry)) {
        berval** found = ldap_get_values_len(m_ld, entry, attribute.c_str());
        // Copied by length, because found is freed on the next line. An entry without the
        // attribute still adds an empty string, keeping one value per entry.
        values.emplace_back(found && found[0] ? std::string(found[0]->bv_val, found[0]->bv_len) : std::string());
        ldap_value_free_len(found);
    }
    int error = LDAP_OTHER;
    // Runs after the loop because it frees the whole chain the entries point into. On an error
    // code such as LDAP_SIZELIMIT_EXCEEDED, values keeps the entries that did arrive, so callers
    // have to check the return code.
    rc = ldap_parse_result(m_ld, result, &error, nullptr, nullptr, nullptr, nullptr, 1);
    return rc == LDAP_SUCCESS ? error : rc;
}

}   // namespace nwcalls::ldap
