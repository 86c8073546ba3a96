// The requester: the workstation's connections, program-wide. Handle 1 is
// the home connection; the other attachments follow in the description's
// order. Each connection is a Transport, so the operations do not care what
// kind of server is behind it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "nwcalls.h"
#include "store.h"
#include "transport.h"

namespace nwcalls {

struct Connection {
    std::unique_ptr<Transport> transport;
    bool attached_in_use = true;      // the description's in_use
    bool drops_after_start = false;   // goes once NWISIDINUSE has seen it in use
    bool dropped = false;
};

class Requester {
public:
    // Reads the description (see description_search.h) and builds the
    // connections; any earlier ones are closed first. On failure the
    // requester is left empty and the reason is written to standard error
    // and to the system log.
    NWCCODE start();

    // Closes every connection, as before the first start.
    void reset();

    // The connection behind a handle; null for a handle never given out.
    Connection* connection(NWCONN_HANDLE handle);

    // The handle of the connection to the named server (ignoring case), or 0.
    NWCONN_HANDLE handle_of(std::string_view server) const;

    // Whether the connection answers now: attached, in use, not dropped.
    static bool answers(const Connection& c) { return c.attached_in_use && !c.dropped && c.transport->in_use(); }

    const std::string& login() const { return m_login; }
    const std::array<std::uint8_t, NW_LOGIN_TIME_LEN>& login_time() const { return m_login_time; }

private:
    NWCCODE start_from(const std::shared_ptr<DescriptionFile>& file);

    std::vector<Connection> m_connections;   // [0] is handle 1
    std::string m_login;
    std::array<std::uint8_t, NW_LOGIN_TIME_LEN> m_login_time{};
};

// The program's one requester.
Requester& requester();

// What starting a requester is made of, shared with the check of a network
// (NWCHECKNETWORK, network_check.cpp): the attachments in handle order, the
// home one first; the connection to a described server by its kind (null,
// with error set naming the field, when it cannot be made).
class EmbeddedNetwork;
struct Attachment;
struct Description;
struct Workstation;
std::vector<Attachment> in_handle_order(const Workstation& w);
std::unique_ptr<Transport> transport_for(const Description& d, const std::string& server,
                                         const std::shared_ptr<EmbeddedNetwork>& network, std::string& error);

}   // namespace nwcalls
