// The tests' own stand-ins for servers that misbehave: a listener that
// accepts and never answers (or answers once and stalls), a relay in front
// of a real server that loses what passes through it, and either of them in
// a process of its own.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kelvora_test {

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
// are relayed as they are), or on every one where its fault says so. The
// LDAP faults read whole LDAP messages per read, as small messages on
// loopback come; the Cut faults and EveryAnswerLost read no protocol and
// serve any (kpasswd, LDAP over TLS).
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
        EveryAnswerLost,                // on every connection the server's bytes never reach the client (any
                                        // protocol): the change is made, the client never hears of it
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

// A SilentListener, or a TcpRelay in front of a server, in a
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

}   // namespace kelvora_test
