// The tests' own network stand-ins: a listener that never answers (or
// answers once and stalls) and a relay that misbehaves, in the test
// process or in one of their own.
#include "listeners.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>

#include "child_process.h"

namespace kelvora_test {

namespace {

// The message ID of the LDAP request at the start of data, or -1 when the
// bytes do not begin one (a short-form ID only: tests send few requests).
int message_id(const unsigned char* data, std::size_t size) {
    if (size < 2 || data[0] != 0x30) return -1;
    // Skips the tag and the length. A first length byte below 0x80 is the length itself, so at is
    // 2; 0x84 says that four length bytes follow, so at is 6.
    std::size_t at = 2 + ((data[1] & 0x80) ? (data[1] & 0x7f) : 0);
    // At this place an INTEGER of one byte must stand: tag 0x02, length 1, then the ID, so three
    // bytes have to be there.
    if (size < at + 3 || data[at] != 0x02 || data[at + 1] != 1) return -1;
    return data[at + 2];
}

void send_all(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error; otherwise SIGPIPE would end the process. On an error
        // the rest is dropped.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

// The protocol-op tag of the LDAP message at the start of data, or 0.
unsigned char op_tag(const unsigned char* data, std::size_t size) {
    if (size < 2 || data[0] != 0x30) return 0;
    std::size_t at = 2 + ((data[1] & 0x80) ? (data[1] & 0x7f) : 0);
    if (size < at + 2 || data[at] != 0x02) return 0;
    // Steps over the message ID whatever its length. For 30 0c 02 01 05 77, at goes from 2 to 2 +
    // 2 + 1 = 5, where the tag 0x77 stands.
    at += 2 + data[at + 1];
    return at < size ? data[at] : 0;
}

constexpr unsigned char kExtendedRequest = 0x77, kExtendedResponse = 0x78;

int connect_to(const std::string& host, int port) {
    // Blocks until the connection is made or refused. The caller owns the descriptor returned;
    // after a failure it is closed here and the result is -1.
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
    // The lengths are given because the texts hold zero bytes, at the first of which a plain
    // conversion from the literal would stop.
    const std::string op = std::string("\x78\x07\x0a\x01\x00\x04\x00\x04\x00", 9);
    const std::string inner = std::string("\x02\x01", 2) + static_cast<char>(id) + op;
    // The length byte is computed: 2 + 1 + 9 = 12. It is a short-form length, which is enough up
    // to 127, and the ID has one byte, as in message_id.
    return std::string("\x30", 1) + static_cast<char>(inner.size()) + inner;
}

}   // namespace

SilentListener::~SilentListener() {
    // The thread uses the socket until it sees the flag, so it is joined before the socket is
    // closed. Its poll returns after at most 20 ms without traffic.
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_socket >= 0) close(m_socket);
}

bool SilentListener::start(const std::string& host, std::string& error) {
    m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the system choose a free one, which getsockname reads back below, so tests
    // running side by side do not collide.
    address.sin_port = 0;
    if (m_socket < 0 || inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_socket, 16) != 0) {
        error = "cannot listen on " + host;
        return false;
    }
    socklen_t length = sizeof address;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last, when the socket and the port are set. A client that connects before the thread
    // runs waits in the listen queue.
    m_thread = std::thread([this] { serve(); });
    return true;
}

// Accepts and reads; answers the first request of a connection when there
// is a reply. Polls so that the destructor can stop it.
void SilentListener::serve() {
    // Entry 0 is the listening socket and the clients follow. answered runs parallel to fds by
    // index, so both must grow together; its first entry is just a filler.
    std::vector<pollfd> fds{{m_socket, POLLIN, 0}};
    std::vector<bool> answered{false};
    while (!m_stop) {
        if (poll(fds.data(), fds.size(), 20) <= 0) continue;
        if (fds[0].revents & POLLIN) {
            const int client = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                // The new entry has no events yet, so the loop below passes over it until the next
                // poll.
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
            // Marked before sending, so that later requests on this connection are read and
            // counted but get no answer. m_reply gets -1 where the bytes do not begin a request
            // with a short ID.
            if (!m_reply || answered[i]) continue;
            answered[i] = true;
            send_all(fds[i].fd, m_reply(message_id(buffer, static_cast<std::size_t>(n))));
        }
    }
    // Clients stay open until here, as a close would be a kind of answer to a peer that is meant
    // to wait.
    for (std::size_t i = 1; i < fds.size(); ++i)
        close(fds[i].fd);
}

TcpRelay::~TcpRelay() {
    m_stop = true;
    // The accepting thread is joined first because it adds to m_threads; after that the list no
    // longer changes and can be walked.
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
    // The 20 ms limit of the poll lets the loop see m_stop when no client comes.
    while (!m_stop) {
        pollfd listening{m_socket, POLLIN, 0};
        if (poll(&listening, 1, 20) <= 0) continue;
        const int client = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        const int server = connect_to(m_server_host, m_server_port);
        // Without a server the client is just closed. It is not counted, so the fault waits for
        // the first connection that does reach the server.
        if (server < 0) {
            close(client);
            continue;
        }
        // Decided here, in the one thread that accepts, so that exactly one connection is the
        // first however the relay threads are scheduled.
        const bool first = m_connections++ == 0;
        // The values are copied, as they change with the next round. The new thread takes over
        // both descriptors and closes them at its end.
        m_threads.emplace_back([this, client, server, first] { relay(client, server, first); });
    }
}

// Relays both ways until either side closes or the relay stops; the fault
// applies to the first connection only, unless it is one of every link.
void TcpRelay::relay(int client, int server, bool first) {
    const bool every = m_fault == Fault::CutEveryLinkWhenServerStalls || m_fault == Fault::EveryAnswerLost;
    // With AnswerLost the first connection loses its answer and the second is relayed unchanged;
    // with EveryAnswerLost both lose theirs.
    const Fault fault = first || every ? m_fault : Fault::None;
    const bool cuts = fault == Fault::CutWhenServerStalls || fault == Fault::CutEveryLinkWhenServerStalls;
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> held;
    // Since when the client's bytes wait for the server's answer.
    std::optional<std::chrono::steady_clock::time_point> unanswered;
    bool open = true;
    // Where every answer is lost, the server closing its end is lost too.
    bool server_open = true;
    while (!m_stop && open) {
        // With a delay of 500 ms and client bytes at 0 and 300 ms, the link is cut soon after 500
        // ms: the time runs from the first bytes without an answer. The poll below wakes at least
        // every 10 ms, so the cut is not late by much.
        if (cuts && unanswered &&
            std::chrono::steady_clock::now() - *unanswered > std::chrono::milliseconds(m_delay_ms))
            break;
        // Sends the answers whose time has come. An answer held at 100 ms with a delay of 300 goes
        // out at about 400 ms. Those still held when the link ends are dropped.
        for (auto it = held.begin(); it != held.end();) {
            if (std::chrono::steady_clock::now() < it->first) {
                ++it;
                continue;
            }
            send_all(client, it->second);
            it = held.erase(it);
        }
        // poll ignores a negative descriptor. Once the server has closed, its socket would be
        // readable all the time and the loop would spin.
        pollfd fds[2] = {{client, POLLIN, 0}, {server_open ? server : -1, POLLIN, 0}};
        if (poll(fds, 2, 10) <= 0) continue;
        for (int side = 0; side < 2 && open; ++side) {
            if (!(fds[side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            unsigned char buffer[65536];
            const ssize_t n = read(fds[side].fd, buffer, sizeof buffer);
            // Comes before the general case of a close: the client's side stays open, so the
            // client sees silence instead of a lost link.
            if (n <= 0 && side == 1 && fault == Fault::EveryAnswerLost) {
                server_open = false;
                continue;
            }
            if (n <= 0) {
                open = false;
                break;
            }
            std::string bytes(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n));
            // Just the message at the start of what was read is classified. Bytes that do not
            // begin with 0x30, such as a TLS record, give 0 and do not count as an extended
            // request or answer.
            const unsigned char tag = op_tag(buffer, static_cast<std::size_t>(n));
            if (side == 0) {   // from the client
                // The flag ends both loops after this round, and the request is not passed on
                // below: the client sees its link closed and the server never got the request.
                if (tag == kExtendedRequest && fault == Fault::RequestLostAndClose) open = false;
                if (tag == kExtendedRequest && fault == Fault::FalseSuccess)
                    send_all(client, extended_success(message_id(buffer, static_cast<std::size_t>(n))));
                const bool lost = fault == Fault::RequestLost || fault == Fault::RequestLostAndClose ||
                                  fault == Fault::FalseSuccess;
                // Other requests, such as the bind before it, still pass, so the client gets as
                // far as the extended request.
                if (!(tag == kExtendedRequest && lost)) send_all(server, bytes);
                // Set only when no wait is running, so further client bytes do not put off the
                // cut. Bytes from the server end the wait, even if they are then dropped or held.
                if (!unanswered) unanswered = std::chrono::steady_clock::now();
            } else {   // from the server
                unanswered.reset();
                if (fault == Fault::EveryAnswerLost) continue;
                if (tag == kExtendedResponse && fault == Fault::AnswerLost) continue;
                if (tag == kExtendedResponse && fault == Fault::AnswerLate) {
                    // Only this answer is held; later bytes from the server are sent at once and
                    // can overtake it.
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
    // down carries the order to stop to the child, up brings back first the port and then the
    // number of connections.
    int down[2], up[2];
    if (pipe2(down, O_CLOEXEC) != 0 || pipe2(up, O_CLOEXEC) != 0) {
        error = "no pipe";
        return false;
    }
    m_pid = fork();
    // serve ends in _exit, so the child never gets to the lines below.
    if (m_pid == 0) serve(down[0], up[1]);
    close(down[0]);
    // The parent must not keep this end: if the child dies before it writes, the read below then
    // ends at once instead of blocking.
    close(up[1]);
    m_down = down[1];
    m_up = up[0];
    // The child sends -1 when it could not listen, so that failure also arrives here without a
    // timeout.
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
    // One byte, whatever its value, asks the child to finish, and it replies with its count. A
    // reply that is cut short counts as 0.
    if (write(m_down, &bye, 1) == 1 && read(m_up, &connections, sizeof connections) != sizeof connections)
        connections = 0;
    // The child exits by itself after its reply; it is stopped by a signal only if that takes more
    // than 5 seconds. Either way it is reaped.
    if (!wait_child(m_pid, std::chrono::seconds(5))) stop_child(m_pid);
    close(m_down);
    close(m_up);
    m_pid = -1;
    return connections;
}

// Runs in the forked child. The threads are started here, after the fork, because fork copies only
// the calling thread.
void ListenerProcess::serve(int down, int up) {
    std::string error;
    SilentListener listener;
    TcpRelay relay(m_server_port, m_fault, m_delay_ms, m_server_host);
    // A server port above 0 selects the relay, otherwise the silent listener runs. Both objects
    // exist, but just one is started.
    const bool relaying = m_server_port > 0;
    int port = -1;
    if (relaying ? relay.start(error) : listener.start("127.0.0.1", error))
        port = relaying ? relay.port() : listener.port();
    char bye = 0;
    // The port is written even when it is -1, as the parent waits for it. The read then blocks
    // this thread while the others serve, until the parent's byte comes.
    if (write(up, &port, sizeof port) == sizeof port && read(down, &bye, 1) >= 0) {
        const std::size_t connections = relaying ? relay.connections() : listener.connections();
        if (write(up, &connections, sizeof connections) < 0) _exit(1);
    }
    _exit(0);   // no destructors or exit handlers of the test process
}

}   // namespace kelvora_test
