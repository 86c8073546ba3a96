// Real slapd instances for tests: each in its own temporary directory, on a
// free loopback port, started in the foreground as a child and stopped by its
// PID. Also a test CA for TLS and a listener that accepts and never answers.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"

namespace kelvora_test {

using ::TempDir;

// Runs a program to its end with its output appended to log. Returns its
// exit status, or -1 when it could not be run.
int run_program(const std::vector<std::string>& argv, const std::string& log);

// A CA and a server certificate for 127.0.0.1 (or another address) signed by it, made with
// openssl into dir.
struct TestCa {
    std::string ca_file, cert_file, key_file;
    bool make(const std::string& dir, std::string& error, const std::string& address = "127.0.0.1");
};

struct DirectoryUser {
    std::string uid;          // stored as given; the server matches it ignoring case
    std::string password;     // stored in the clear in the test data
    bool may_change = true;   // false: the user may read but not write its own password
};

struct SlapdOptions {
    std::string suffix = "dc=fs1,dc=test";   // must start with a dc= RDN
    int min_length = 0;                      // the default policy's pwdMinLength
    int history = 0;                         // the default policy's pwdInHistory
    std::vector<DirectoryUser> users;        // under ou=people
    std::vector<std::string> servers;        // device objects under ou=servers, added in this order
    std::string extra_ldif;                  // further entries, appended to the data as given
    const TestCa* tls = nullptr;             // serve StartTLS with this CA's server certificate
    int idle_timeout = 0;                    // seconds; slapd's idletimeout closes idle links (0: never)
    bool hide_people = false;                // anonymous users may bind but not see the entries under ou=people
    bool slow_hash = false;                  // new passwords hashed with argon2 costing about 2 s (and so each
                                             // check of one)
};

class SlapdServer {
public:
    SlapdServer() = default;
    ~SlapdServer() { stop(); }
    SlapdServer(const SlapdServer&) = delete;
    SlapdServer& operator=(const SlapdServer&) = delete;

    // Writes slapd.conf and the data, loads it with slapadd, starts slapd on
    // a free loopback port and waits (a few seconds at most) until it
    // answers. On failure, error holds the reason and slapd's output.
    bool start(const SlapdOptions& options, std::string& error);

    // Stops the instance by its PID (SIGTERM, then SIGKILL after a few
    // seconds) and waits for it. The data stays until the object goes.
    void stop();

    // Stops the instance and starts it again on the same port with the same
    // data, as an administrator's restart does.
    bool restart(std::string& error);

    bool running() const { return m_pid > 0; }
    int port() const { return m_port; }
    std::string uri() const;
    const std::string& suffix() const { return m_suffix; }
    std::string people_base() const { return "ou=people," + m_suffix; }
    std::string servers_base() const { return "ou=servers," + m_suffix; }
    std::string user_dn(const std::string& uid) const { return "uid=" + uid + "," + people_base(); }

    // The fields of a directory server's table in the workstation's
    // description for this instance (one "key = value" a line, without
    // name and kind); extra lines, e.g. timeouts, are appended.
    std::string toml_fields(const std::string& extra = "") const;

    // Whether a simple bind as dn with this password succeeds (over StartTLS
    // when the instance serves TLS).
    bool can_bind(const std::string& dn, const std::string& password) const;

    // What ldapwhoami says after a simple bind as dn with this password
    // (over StartTLS when the instance serves TLS), e.g. "dn:uid=alice,...";
    // its error output when the bind fails.
    std::string whoami(const std::string& dn, const std::string& password) const;

private:
    bool launch(std::string& error);
    bool launch_on(int port, std::string& error);

    TempDir m_dir;
    std::string m_suffix;
    std::string m_ca_file;
    pid_t m_pid = -1;
    int m_port = 0;
};

// A TCP listener of the tests' own on a free port: it accepts connections
// and reads what they send. Without a reply it never writes: a server that
// accepts and never answers. With one, the first request of each connection
// gets the bytes reply(message ID of that request) gives, and then nothing
// more: a server that stalls part-way.
class SilentListener {
public:
    using Reply = std::function<std::string(int message_id)>;
    SilentListener() = default;
    explicit SilentListener(Reply reply) : m_reply(std::move(reply)) {}
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    // Listens on host (a numeric IPv4 address), or on 127.0.0.1.
    bool start(const std::string& host, std::string& error);
    bool start(std::string& error) { return start("127.0.0.1", error); }
    int port() const { return m_port; }
    std::size_t bytes_received() const { return m_bytes.load(); }
    std::size_t connections() const { return m_connections.load(); }

private:
    void serve();

    Reply m_reply;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_bytes{0};
    std::atomic<std::size_t> m_connections{0};
    std::thread m_thread;
};

// A TCP relay of the tests' own between a client and a real server, on a
// free loopback port, that can misbehave on the first connection it relays
// (later ones, such as a client's fresh connection to check what happened,
// are relayed as they are). The LDAP faults read whole LDAP messages per
// read, as small messages on loopback come; CutWhenServerStalls reads no
// protocol and serves any (kpasswd, LDAP over TLS).
class TcpRelay {
public:
    enum class Fault {
        None,
        AnswerLate,                     // the extended operation's answer is held for `delay`, then sent
        AnswerLost,                     // the server makes the change; its answer never reaches the client
        RequestLost,                    // the request never reaches the server, and nothing comes back
        RequestLostAndClose,            // the request never reaches the server; the link is then closed
        FalseSuccess,                   // the request never reaches the server; the relay answers success
        CutWhenServerStalls,            // both links are closed once the server has not answered the client's
                                        // bytes for `delay`: the request reached it, the link is lost
        CutEveryLinkWhenServerStalls,   // the same on every connection, a client's retry on a new one too
    };
    TcpRelay(int server_port, Fault fault, int delay_ms = 0, std::string server_host = "127.0.0.1")
        : m_server_port(server_port),
          m_fault(fault),
          m_delay_ms(delay_ms),
          m_server_host(std::move(server_host)) {}
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    bool start(std::string& error);
    int port() const { return m_port; }
    std::string uri() const { return "ldap://127.0.0.1:" + std::to_string(m_port) + "/"; }
    std::size_t connections() const { return m_connections.load(); }

private:
    void serve();
    void relay(int client, int server, bool first);

    int m_server_port;
    Fault m_fault;
    int m_delay_ms;
    std::string m_server_host;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_connections{0};
    std::vector<std::thread> m_threads;
    std::thread m_thread;
};

// The fixture's SilentListener, or a TcpRelay in front of a server, in a
// process of its own. A program run in a child forked from the test
// process would otherwise hold heap blocks that only a listener thread's
// stack points to, which the leak checker then reports.
class ListenerProcess {
public:
    ListenerProcess() = default;
    // A relay to the server on server_port (of server_host), with this fault.
    ListenerProcess(int server_port, TcpRelay::Fault fault, int delay_ms = 0,
                    std::string server_host = "127.0.0.1")
        : m_server_port(server_port),
          m_fault(fault),
          m_delay_ms(delay_ms),
          m_server_host(std::move(server_host)) {}
    ~ListenerProcess() { stop(); }
    ListenerProcess(const ListenerProcess&) = delete;
    ListenerProcess& operator=(const ListenerProcess&) = delete;

    bool start(std::string& error);
    int port() const { return m_port; }
    std::string uri() const { return "ldap://127.0.0.1:" + std::to_string(m_port) + "/"; }

    // Stops the listener; the connections it accepted.
    std::size_t stop();

private:
    [[noreturn]] void serve(int down, int up);

    int m_server_port = 0;
    TcpRelay::Fault m_fault = TcpRelay::Fault::None;
    int m_delay_ms = 0;
    std::string m_server_host = "127.0.0.1";
    pid_t m_pid = -1;
    int m_down = -1, m_up = -1;
    int m_port = 0;
};

// Whether holds() comes true within the time given, asked every 200 ms: a
// server that goes on with a change after its link was lost makes it a
// little later.
bool eventually(const std::function<bool()>& holds, std::chrono::milliseconds within);

// A free TCP port on 127.0.0.1 (free when asked: the caller retries when
// another process takes it first).
int free_loopback_port();

// A non-loopback IPv4 address of this machine, or empty when it has none.
std::string non_loopback_address();

}   // namespace kelvora_test
