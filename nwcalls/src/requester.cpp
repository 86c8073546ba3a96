// Starting the requester from a network description.
#include "requester.h"

#include <cstdio>
#include <ctime>

#include "description.h"
#include "description_search.h"
#include "directory_module.h"
#include "embedded.h"
#include "local/local_account.h"
#include "store.h"
#include "system_log.h"
#include "text.h"

namespace nwcalls {
namespace {

// Why the start failed, on standard error and in the system log.
void report(std::string line) {
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    std::fprintf(stderr, "nwcalls: %s\n", line.c_str());
    log_to_system("nwcalls: " + line);
}

// Year (two digits), month, day, hour, minute, second, weekday (0 = Sunday).
std::array<std::uint8_t, NW_LOGIN_TIME_LEN> now_as_login_time() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    auto b = [](int v) { return static_cast<std::uint8_t>(v); };
    return {b(t.tm_year % 100), b(t.tm_mon + 1), b(t.tm_mday), b(t.tm_hour),
            b(t.tm_min),        b(t.tm_sec),     b(t.tm_wday)};
}

// Reads and checks the description.
bool read_checked(const DescriptionFile& file, std::string& text, FileIdentity& identity, Description& d,
                  std::string& error) {
    return file.read(nullptr, text, identity, error) == ReadOutcome::Read &&
           read_description(text, file.path(), d, error);
}

}   // namespace

// The attachments in handle order: the home one first.
std::vector<Attachment> in_handle_order(const Workstation& w) {
    std::vector<Attachment> order;
    for (const Attachment& a : w.attachments) {
        if (equal_ignoring_case(a.server, w.home))
            order.insert(order.begin(), a);
        else
            order.push_back(a);
    }
    return order;
}

// The connection to a described server, by its kind; null, with error set
// (naming the field), when it cannot be made.
std::unique_ptr<Transport> transport_for(const Description& d, const std::string& server,
                                         const std::shared_ptr<EmbeddedNetwork>& network, std::string& error) {
    if (const LdapServer* directory = find_ldap_server(d, server)) return open_ldap_transport(*directory, error);
    if (const KerberosServer* realm = find_kerberos_server(d, server))
        return open_kerberos_transport(*realm, error);
    if (const ActiveDirectoryServer* domain = find_active_directory_server(d, server))
        return open_active_directory_transport(*domain, error);
    if (const LocalServer* account = find_local_server(d, server)) return make_local_transport(*account);
    return make_embedded_transport(network, find_server(d.network, server)->name);
}

NWCCODE Requester::start() {
    reset();
    std::string error;
    std::shared_ptr<DescriptionFile> file = find_description(error);
    if (file == nullptr) {
        report(error);
        return NWE_REQUESTER_FAILURE;
    }
    NWCCODE code = start_from(file);
    if (code != NWE_OK) reset();
    return code;
}

NWCCODE Requester::start_from(const std::shared_ptr<DescriptionFile>& file) {
    std::string text, error;
    FileIdentity identity;
    Description d;
    const std::string& path = file->path();
    if (!read_checked(*file, text, identity, d, error)) {
        report(error);
        return NWE_REQUESTER_FAILURE;
    }
    if (!directory_support(d, error)) {
        report(path + ": " + error);
        return NWE_REQUESTER_FAILURE;
    }
    auto network = std::make_shared<EmbeddedNetwork>(std::move(d), std::move(text), identity, file);
    const Description& described = network->description();
    for (const Attachment& a : in_handle_order(described.workstation)) {
        Connection c;
        c.attached_in_use = a.in_use;
        c.drops_after_start = a.drops_after_start;
        c.transport = transport_for(described, a.server, network, error);
        if (c.transport == nullptr) {
            report(path + ": " + error);
            return NWE_REQUESTER_FAILURE;
        }
        // A server the description attaches that could not be reached
        // (or whose certificate failed) is not listed: say why.
        if (c.attached_in_use && !c.transport->in_use()) {
            const std::string why = c.transport->why_not_in_use();
            report(c.transport->server_name() +
                   ": left out at start: " + (why.empty() ? "it does not answer" : why));
        }
        m_connections.push_back(std::move(c));
    }
    // The identity and the server list come from the home connection: a
    // home server that cannot be reached leaves nothing to work with.
    if (m_connections.empty() || !answers(m_connections.front())) {
        report(path + ": the home server \"" + described.workstation.home + "\" does not answer");
        return NWE_REQUESTER_FAILURE;
    }
    m_login = described.workstation.login;
    m_login_time = now_as_login_time();
    return NWE_OK;
}

void Requester::reset() {
    m_connections.clear();
    m_login.clear();
    m_login_time = {};
}

Connection* Requester::connection(NWCONN_HANDLE handle) {
    if (handle == 0 || handle > m_connections.size()) return nullptr;
    return &m_connections[handle - 1];
}

NWCONN_HANDLE Requester::handle_of(std::string_view server) const {
    for (std::size_t i = 0; i < m_connections.size(); ++i) {
        const Connection& c = m_connections[i];
        if (!c.dropped && equal_ignoring_case(c.transport->server_name(), server)) {
            return static_cast<NWCONN_HANDLE>(i + 1);
        }
    }
    return 0;
}

Requester& requester() {
    static Requester the_requester;
    return the_requester;
}

}   // namespace nwcalls
