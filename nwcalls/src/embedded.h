// The embedded network as connections of the workstation: one transport per
// attached embedded server, all sharing the network's model and the
// description file that keeps it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "network.h"
#include "transport.h"

namespace nwcalls {

class EmbeddedNetwork {
public:
    EmbeddedNetwork(Network model, std::string path) : m_model(std::move(model)), m_path(std::move(path)) {}

    const Network& model() const { return m_model; }

    // Changes a password on the named server. A change that succeeds is in
    // the description file before this returns: under the file's lock the
    // current file is read again, the change decided on that fresh copy,
    // and the file replaced. When the lock cannot be had or the file not
    // written, nothing changes and the answer is NWE_STORE_FAILED.
    NWCCODE change_password(std::string_view server, std::string_view object_name, NWOBJ_TYPE type,
                            std::string_view old_password, std::string_view new_password);

private:
    NWCCODE change_on_fresh_copy(std::string_view server, std::string_view object_name, NWOBJ_TYPE type,
                                 std::string_view old_password, std::string_view new_password);

    Network m_model;
    std::string m_path;
};

std::unique_ptr<Transport> make_embedded_transport(std::shared_ptr<EmbeddedNetwork> network, std::string server);

// Object ids the embedded binderies give: file servers count from 1 in
// bindery order, users from kFirstUserId in the order they are described.
inline constexpr NWOBJ_ID kFirstUserId = 0x00010001;

}   // namespace nwcalls
