// Ports and addresses for the servers the tests start on this machine.
#pragma once

#include <string>

namespace kelvora_test {

// What a port must be free for: a KDC listens on both.
enum class Protocols { Tcp, TcpAndUdp };

// A free port on 127.0.0.1 (free when asked: the caller retries when
// another process takes it first); 0 when none was found.
int free_loopback_port(Protocols protocols = Protocols::Tcp);

// Whether something accepts TCP connections on the port of the address.
bool accepts(const std::string& address, int port);

// Whether this process could listen on the port of the address now.
bool can_listen(const std::string& address, int port);

// A non-loopback IPv4 address of this machine, or empty when it has none.
std::string non_loopback_address();

}   // namespace kelvora_test
