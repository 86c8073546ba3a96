// Ports and addresses of this machine.
#include "loopback.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvora_test {

namespace {

// Binds a socket of the type to the address and port; whether it could.
bool binds(int type, const sockaddr_in& address) {
    // SOCK_DGRAM or SOCK_STREAM comes from the caller. The close gives the port straight back, so
    // true means only that it was free at that moment.
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
    return bound;
}

// Takes numeric IPv4 text only, as inet_pton resolves no names. The port is stored in network byte
// order: 389, 0x0185, becomes the bytes 01 85.
sockaddr_in address_of(const std::string& address, int port) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &in.sin_addr);
    return in;
}

}   // namespace

// Binds to port 0, which makes the kernel pick a free port, and reads the choice back with
// getsockname. Gives up after 20 attempts.
int free_loopback_port(Protocols protocols) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = address_of("127.0.0.1", 0);
        socklen_t length = sizeof address;
        int port = 0;
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        // getsockname has put the chosen port into address, so UDP is tried on the same number.
        // The TCP socket can stay open meanwhile, as the two protocols have separate port spaces.
        const bool udp_free = protocols == Protocols::Tcp || binds(SOCK_DGRAM, address);
        if (fd >= 0) close(fd);
        if (port > 0 && udp_free) return port;
    }
    return 0;
}

// Makes a real connection and closes it without sending a byte, so the server sees one short,
// empty visit.
bool accepts(const std::string& address, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in in = address_of(address, port);
    const bool ok = fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&in), sizeof in) == 0;
    if (fd >= 0) close(fd);
    return ok;
}

// SO_REUSEADDR lets the bind succeed while old connections on the port are still in TIME_WAIT; a
// live listener still makes it fail.
bool can_listen(const std::string& address, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in in = address_of(address, port);
    const int one = 1;
    const bool ok = fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
                    bind(fd, reinterpret_cast<const sockaddr*>(&in), sizeof in) == 0;
    if (fd >= 0) close(fd);
    return ok;
}

std::string non_loopback_address() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::string found;
    for (ifaddrs* a = list; a && found.empty(); a = a->ifa_next) {
        // An interface without an address has a null ifa_addr.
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
