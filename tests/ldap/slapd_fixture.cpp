// The slapd test fixture: configuration and data written from the options,
// slapadd to load them, slapd as a foreground child on a free loopback port.
#include "slapd_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <ldap.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

extern char** environ;

namespace kelvora_test {

namespace {

// The message ID of the LDAP request at the start of data, or -1 when the
// bytes do not begin one (a short-form ID only: tests send few requests).
int message_id(const unsigned char* data, std::size_t size) {
    if (size < 2 || data[0] != 0x30) return -1;
    std::size_t at = 2 + ((data[1] & 0x80) ? (data[1] & 0x7f) : 0);
    if (size < at + 3 || data[at] != 0x02 || data[at + 1] != 1) return -1;
    return data[at + 2];
}

void send_all(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

using namespace std::chrono_literals;

std::string read_all(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

pid_t spawn(const std::vector<std::string>& argv, const std::string& log) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// The value of the suffix's first RDN ("fs1" of "dc=fs1,dc=test").
std::string first_dc(const std::string& suffix) {
    const auto end = suffix.find(',');
    return suffix.substr(3, end == std::string::npos ? std::string::npos : end - 3);
}

std::string slapd_conf(const std::string& dir, const SlapdOptions& o) {
    std::ostringstream c;
    c << "include /etc/ldap/schema/core.schema\n"
         "include /etc/ldap/schema/cosine.schema\n"
         "include /etc/ldap/schema/inetorgperson.schema\n"
         "modulepath /usr/lib/ldap\n"
         "moduleload back_mdb\n"
         "moduleload ppolicy\n";
    // About 2 s a hash: a server that is still at work on a change long
    // after the request reached it.
    if (o.slow_hash) c << "moduleload argon2 m=65536 t=32 p=1\npassword-hash {ARGON2}\n";
    c << "pidfile " << dir << "/slapd.pid\n"
      << "argsfile " << dir << "/slapd.args\n";
    if (o.idle_timeout > 0) c << "idletimeout " << o.idle_timeout << "\n";
    if (o.tls) {
        c << "TLSCACertificateFile " << o.tls->ca_file << "\n"
          << "TLSCertificateFile " << o.tls->cert_file << "\n"
          << "TLSCertificateKeyFile " << o.tls->key_file << "\n";
    }
    // The data is a test's, thrown away after it: no flush to disk for
    // every write, which would make each change wait on the disk.
    c << "database mdb\n"
         "maxsize 16777216\n"
         "dbnosync\n"
      << "suffix \"" << o.suffix << "\"\n"
      << "rootdn \"cn=admin," << o.suffix << "\"\n"
      << "directory " << dir << "/db\n"
      << "index objectClass eq\n"
      << "overlay ppolicy\n"
      << "ppolicy_default \"cn=default,ou=policies," << o.suffix << "\"\n"
      << "ppolicy_hash_cleartext\n"
      << "access to attrs=userPassword\n";
    for (const auto& u : o.users)
        if (!u.may_change) c << "  by dn.exact=\"uid=" << u.uid << ",ou=people," << o.suffix << "\" read\n";
    c << "  by self write\n  by anonymous auth\n  by * none\n";
    if (o.hide_people)
        c << "access to dn.children=\"ou=people," << o.suffix
          << "\"\n  by users read\n  by anonymous auth\n  by * none\n";
    c << "access to * by * read\n";
    return c.str();
}

std::string data_ldif(const SlapdOptions& o) {
    std::ostringstream d;
    d << "dn: " << o.suffix << "\nobjectClass: dcObject\nobjectClass: organization\ndc: " << first_dc(o.suffix)
      << "\no: " << first_dc(o.suffix) << "\n\n";
    for (const char* ou : {"people", "servers", "policies"})
        d << "dn: ou=" << ou << "," << o.suffix << "\nobjectClass: organizationalUnit\nou: " << ou << "\n\n";
    d << "dn: cn=default,ou=policies," << o.suffix
      << "\nobjectClass: organizationalRole\nobjectClass: pwdPolicy\ncn: default\npwdAttribute: userPassword\n"
      << "pwdMinLength: " << o.min_length << "\npwdInHistory: " << o.history
      << "\npwdCheckQuality: 2\npwdAllowUserChange: TRUE\n\n";
    for (const auto& u : o.users) {
        d << "dn: uid=" << u.uid << ",ou=people," << o.suffix << "\nobjectClass: inetOrgPerson\nuid: " << u.uid
          << "\ncn: " << u.uid << "\nsn: " << u.uid << "\nuserPassword: " << u.password << "\n\n";
    }
    for (const auto& s : o.servers)
        d << "dn: cn=" << s << ",ou=servers," << o.suffix << "\nobjectClass: device\ncn: " << s << "\n\n";
    d << o.extra_ldif;
    return d.str();
}

// Whether slapd answers an anonymous bind within a second.
bool answers(const std::string& uri) {
    LDAP* ld = nullptr;
    if (ldap_initialize(&ld, uri.c_str()) != LDAP_SUCCESS) return false;
    const int version = LDAP_VERSION3;
    timeval second{1, 0};
    ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &second);
    ldap_set_option(ld, LDAP_OPT_TIMEOUT, &second);
    berval empty{0, nullptr};
    const int rc = ldap_sasl_bind_s(ld, nullptr, LDAP_SASL_SIMPLE, &empty, nullptr, nullptr, nullptr);
    ldap_unbind_ext_s(ld, nullptr, nullptr);
    return rc == LDAP_SUCCESS;
}

}   // namespace

int run_program(const std::vector<std::string>& argv, const std::string& log) {
    const pid_t pid = spawn(argv, log);
    if (pid < 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool TestCa::make(const std::string& dir, std::string& error, const std::string& address) {
    ca_file = dir + "/ca.pem";
    cert_file = dir + "/server.pem";
    key_file = dir + "/server.key";
    const std::string log = dir + "/openssl.log", ext = dir + "/server.ext", csr = dir + "/server.csr";
    write_file(ext, "subjectAltName=IP:" + address + "\nbasicConstraints=CA:FALSE\n");
    const std::vector<std::vector<std::string>> steps = {
        {"openssl",
         "req",
         "-x509",
         "-newkey",
         "ec",
         "-pkeyopt",
         "ec_paramgen_curve:prime256v1",
         "-nodes",
         "-keyout",
         dir + "/ca.key",
         "-out",
         ca_file,
         "-days",
         "2",
         "-subj",
         "/CN=Kelvora Test CA",
         "-addext",
         "basicConstraints=critical,CA:TRUE",
         "-addext",
         "keyUsage=critical,keyCertSign,cRLSign"},
        {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         key_file, "-out", csr, "-subj", "/CN=" + address},
        {"openssl", "x509", "-req", "-in", csr, "-CA", ca_file, "-CAkey", dir + "/ca.key", "-CAcreateserial",
         "-out", cert_file, "-days", "2", "-extfile", ext},
    };
    for (const auto& step : steps) {
        if (run_program(step, log) != 0) {
            error = "openssl " + step[1] + " failed: " + read_all(log);
            return false;
        }
    }
    return true;
}

std::string SlapdServer::uri() const {
    return "ldap://127.0.0.1:" + std::to_string(m_port) + "/";
}

std::string SlapdServer::toml_fields(const std::string& extra) const {
    std::string fields = "uri = \"" + uri() + "\"\nuser_base = \"" + people_base() + "\"\nserver_base = \"" +
                         servers_base() + "\"\n";
    if (!m_ca_file.empty()) fields += "start_tls = true\nca_file = \"" + m_ca_file + "\"\n";
    return fields + extra;
}

bool SlapdServer::start(const SlapdOptions& options, std::string& error) {
    const std::string& dir = m_dir.path();
    if (dir.empty()) {
        error = "no temporary directory";
        return false;
    }
    m_suffix = options.suffix;
    m_ca_file = options.tls ? options.tls->ca_file : "";
    std::filesystem::create_directories(dir + "/db");
    if (!write_file(dir + "/slapd.conf", slapd_conf(dir, options)) ||
        !write_file(dir + "/data.ldif", data_ldif(options))) {
        error = "cannot write the configuration in " + dir;
        return false;
    }
    if (run_program({"slapadd", "-q", "-f", dir + "/slapd.conf", "-l", dir + "/data.ldif"},
                    dir + "/slapadd.log") != 0) {
        error = "slapadd failed: " + read_all(dir + "/slapadd.log");
        return false;
    }
    // The port is free when picked but another process may take it first:
    // slapd then ends at once, and another port is tried.
    for (int attempt = 0; attempt < 5; ++attempt)
        if (launch(error)) return true;
    return false;
}

bool SlapdServer::restart(std::string& error) {
    const int port = m_port;
    stop();
    // The old listener's port may take a moment to be free again.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (launch_on(port, error)) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

bool SlapdServer::launch(std::string& error) {
    return launch_on(free_loopback_port(), error);
}

bool SlapdServer::launch_on(int port, std::string& error) {
    const std::string& dir = m_dir.path();
    m_port = port;
    const std::string log = dir + "/slapd.log";
    m_pid = spawn({"slapd", "-h", uri(), "-f", dir + "/slapd.conf", "-d", "0"}, log);
    if (m_pid < 0) {
        error = "cannot run slapd";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            error = "slapd ended at start: " + read_all(log);
            return false;
        }
        if (answers(uri())) return true;
        std::this_thread::sleep_for(10ms);
    }
    stop();
    error = "slapd did not answer: " + read_all(log);
    return false;
}

void SlapdServer::stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    int status = 0;
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    m_pid = -1;
}

bool SlapdServer::can_bind(const std::string& dn, const std::string& password) const {
    LDAP* ld = nullptr;
    if (ldap_initialize(&ld, uri().c_str()) != LDAP_SUCCESS) return false;
    const int version = LDAP_VERSION3;
    const int demand = LDAP_OPT_X_TLS_DEMAND;
    const int client = 0;
    timeval timeout{3, 0};
    ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &timeout);
    ldap_set_option(ld, LDAP_OPT_TIMEOUT, &timeout);
    int rc = LDAP_SUCCESS;
    if (!m_ca_file.empty()) {
        ldap_set_option(ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
        ldap_set_option(ld, LDAP_OPT_X_TLS_CACERTFILE, m_ca_file.c_str());
        ldap_set_option(ld, LDAP_OPT_X_TLS_NEWCTX, &client);
        rc = ldap_start_tls_s(ld, nullptr, nullptr);
    }
    berval credentials{password.size(), const_cast<char*>(password.data())};
    if (rc == LDAP_SUCCESS)
        rc = ldap_sasl_bind_s(ld, dn.c_str(), LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr, nullptr);
    ldap_unbind_ext_s(ld, nullptr, nullptr);
    return rc == LDAP_SUCCESS;
}

std::string SlapdServer::whoami(const std::string& dn, const std::string& password) const {
    // The password goes in a file of the instance's (-y takes the file's
    // bytes as they are), not on the command line.
    const std::string secret = m_dir.path() + "/whoami.secret", log = m_dir.path() + "/whoami.log";
    write_file(secret, "");
    std::filesystem::permissions(secret, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    write_file(secret, password);
    write_file(log, "");
    std::vector<std::string> argv = {"ldapwhoami", "-x", "-o", "nettimeout=3", "-H",
                                     uri(),        "-D", dn,   "-y",           secret};
    setenv("LDAPTLS_CACERT", m_ca_file.c_str(), 1);
    if (!m_ca_file.empty()) argv.push_back("-ZZ");
    run_program(argv, log);
    unsetenv("LDAPTLS_CACERT");
    std::filesystem::remove(secret);
    std::string said = read_all(log);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r'))
        said.pop_back();
    return said;
}

SilentListener::~SilentListener() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_socket >= 0) close(m_socket);
}

bool SilentListener::start(const std::string& host, std::string& error) {
    m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    if (m_socket < 0 || inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_socket, 16) != 0) {
        error = "cannot listen on " + host;
        return false;
    }
    socklen_t length = sizeof address;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
    return true;
}

// Accepts and reads; answers the first request of a connection when there
// is a reply. Polls so that the destructor can stop it.
void SilentListener::serve() {
    std::vector<pollfd> fds{{m_socket, POLLIN, 0}};
    std::vector<bool> answered{false};
    while (!m_stop) {
        if (poll(fds.data(), fds.size(), 20) <= 0) continue;
        if (fds[0].revents & POLLIN) {
            const int client = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                fds.push_back({client, POLLIN, 0});
                answered.push_back(false);
                ++m_connections;
            }
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            unsigned char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) continue;
            m_bytes += static_cast<std::size_t>(n);
            if (!m_reply || answered[i]) continue;
            answered[i] = true;
            send_all(fds[i].fd, m_reply(message_id(buffer, static_cast<std::size_t>(n))));
        }
    }
    for (std::size_t i = 1; i < fds.size(); ++i)
        close(fds[i].fd);
}

namespace {

// The protocol-op tag of the LDAP message at the start of data, or 0.
unsigned char op_tag(const unsigned char* data, std::size_t size) {
    if (size < 2 || data[0] != 0x30) return 0;
    std::size_t at = 2 + ((data[1] & 0x80) ? (data[1] & 0x7f) : 0);
    if (size < at + 2 || data[at] != 0x02) return 0;
    at += 2 + data[at + 1];
    return at < size ? data[at] : 0;
}

constexpr unsigned char kExtendedRequest = 0x77, kExtendedResponse = 0x78;

int connect_to(const std::string& host, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

// An ExtendedResponse of success to the request with this message ID.
std::string extended_success(int id) {
    const std::string op = std::string("\x78\x07\x0a\x01\x00\x04\x00\x04\x00", 9);
    const std::string inner = std::string("\x02\x01", 2) + static_cast<char>(id) + op;
    return std::string("\x30", 1) + static_cast<char>(inner.size()) + inner;
}

}   // namespace

TcpRelay::~TcpRelay() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    for (std::thread& t : m_threads)
        if (t.joinable()) t.join();
    if (m_socket >= 0) close(m_socket);
}

bool TcpRelay::start(std::string& error) {
    m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_socket, 16) != 0 || getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error = "the relay cannot listen";
        return false;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
    return true;
}

void TcpRelay::serve() {
    while (!m_stop) {
        pollfd listening{m_socket, POLLIN, 0};
        if (poll(&listening, 1, 20) <= 0) continue;
        const int client = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        const int server = connect_to(m_server_host, m_server_port);
        if (server < 0) {
            close(client);
            continue;
        }
        const bool first = m_connections++ == 0;
        m_threads.emplace_back([this, client, server, first] { relay(client, server, first); });
    }
}

// Relays both ways until either side closes or the relay stops; the fault
// applies to the first connection only.
void TcpRelay::relay(int client, int server, bool first) {
    const Fault fault = first || m_fault == Fault::CutEveryLinkWhenServerStalls ? m_fault : Fault::None;
    const bool cuts = fault == Fault::CutWhenServerStalls || fault == Fault::CutEveryLinkWhenServerStalls;
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> held;
    // Since when the client's bytes wait for the server's answer.
    std::optional<std::chrono::steady_clock::time_point> unanswered;
    bool open = true;
    while (!m_stop && open) {
        if (cuts && unanswered &&
            std::chrono::steady_clock::now() - *unanswered > std::chrono::milliseconds(m_delay_ms))
            break;
        for (auto it = held.begin(); it != held.end();) {
            if (std::chrono::steady_clock::now() < it->first) {
                ++it;
                continue;
            }
            send_all(client, it->second);
            it = held.erase(it);
        }
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (poll(fds, 2, 10) <= 0) continue;
        for (int side = 0; side < 2 && open; ++side) {
            if (!(fds[side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            unsigned char buffer[65536];
            const ssize_t n = read(fds[side].fd, buffer, sizeof buffer);
            if (n <= 0) {
                open = false;
                break;
            }
            std::string bytes(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n));
            const unsigned char tag = op_tag(buffer, static_cast<std::size_t>(n));
            if (side == 0) {   // from the client
                if (tag == kExtendedRequest && fault == Fault::RequestLostAndClose) open = false;
                if (tag == kExtendedRequest && fault == Fault::FalseSuccess)
                    send_all(client, extended_success(message_id(buffer, static_cast<std::size_t>(n))));
                const bool lost = fault == Fault::RequestLost || fault == Fault::RequestLostAndClose ||
                                  fault == Fault::FalseSuccess;
                if (!(tag == kExtendedRequest && lost)) send_all(server, bytes);
                if (!unanswered) unanswered = std::chrono::steady_clock::now();
            } else {   // from the server
                unanswered.reset();
                if (tag == kExtendedResponse && fault == Fault::AnswerLost) continue;
                if (tag == kExtendedResponse && fault == Fault::AnswerLate) {
                    held.emplace_back(std::chrono::steady_clock::now() + std::chrono::milliseconds(m_delay_ms),
                                      bytes);
                    continue;
                }
                send_all(client, bytes);
            }
        }
    }
    close(client);
    close(server);
}

bool ListenerProcess::start(std::string& error) {
    int down[2], up[2];
    if (pipe2(down, O_CLOEXEC) != 0 || pipe2(up, O_CLOEXEC) != 0) {
        error = "no pipe";
        return false;
    }
    m_pid = fork();
    if (m_pid == 0) serve(down[0], up[1]);
    close(down[0]);
    close(up[1]);
    m_down = down[1];
    m_up = up[0];
    if (m_pid < 0 || read(m_up, &m_port, sizeof m_port) != sizeof m_port || m_port <= 0) {
        error = "the listener did not start";
        return false;
    }
    return true;
}

std::size_t ListenerProcess::stop() {
    std::size_t connections = 0;
    if (m_pid <= 0) return 0;
    const char bye = 0;
    if (write(m_down, &bye, 1) == 1 && read(m_up, &connections, sizeof connections) != sizeof connections)
        connections = 0;
    waitpid(m_pid, nullptr, 0);
    close(m_down);
    close(m_up);
    m_pid = -1;
    return connections;
}

void ListenerProcess::serve(int down, int up) {
    std::string error;
    SilentListener listener;
    TcpRelay relay(m_server_port, m_fault, m_delay_ms, m_server_host);
    const bool relaying = m_server_port > 0;
    int port = -1;
    if (relaying ? relay.start(error) : listener.start("127.0.0.1", error))
        port = relaying ? relay.port() : listener.port();
    char bye = 0;
    if (write(up, &port, sizeof port) == sizeof port && read(down, &bye, 1) >= 0) {
        const std::size_t connections = relaying ? relay.connections() : listener.connections();
        if (write(up, &connections, sizeof connections) < 0) _exit(1);
    }
    _exit(0);   // no destructors or exit handlers of the test process
}

bool eventually(const std::function<bool()>& holds, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        if (holds()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(200ms);
    }
}

int free_loopback_port() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0) close(fd);
    return port;
}

std::string non_loopback_address() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::string found;
    for (ifaddrs* a = list; a && found.empty(); a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if ((ntohl(in->sin_addr.s_addr) >> 24) == 127) continue;
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) found = text;
    }
    freeifaddrs(list);
    return found;
}

}   // namespace kelvora_test
