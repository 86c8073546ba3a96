// The embedded network as connections of the workstation: one transport per
// attached embedded server, all sharing the network's model and the
// description file that keeps it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "description.h"
#include "network.h"
#include "store.h"
#include "transport.h"

namespace nwcalls {

class EmbeddedNetwork {
public:
    // The network as read at start-up from file: its text, what it means
    // and which file that was.
    EmbeddedNetwork(Description read, std::string text, FileIdentity identity,
                    std::shared_ptr<DescriptionFile> file)
        : m_last(std::move(read)), m_text(std::move(text)), m_identity(identity), m_file(std::move(file)) {}

    const Network& model() const { return m_last.network; }
    const Description& description() const { return m_last; }

    // Changes a password on the named server. A change that succeeds is in
    // the description file before this returns: under the file's lock the
    // file is read again if it is not the one last read or written, the
    // change decided on that copy, and only the changed hashes rewritten in
    // the file's own text. When the lock cannot be had, the file cannot be
    // read or written, or the edited text would not mean exactly the
    // change, nothing changes and the answer is NWE_STORE_FAILED.
    NWCCODE change_password(std::string_view server, std::string_view object_name, NWOBJ_TYPE type,
                            std::string_view old_password, std::string_view new_password);

private:
    bool refresh();
    NWCCODE change_on_current(std::string_view server, std::string_view object_name, NWOBJ_TYPE type,
                              std::string_view old_password, std::string_view new_password);

    // The description as last read or written, and which file that was.
    Description m_last;
    std::string m_text;
    FileIdentity m_identity;
    std::shared_ptr<DescriptionFile> m_file;
};

std::unique_ptr<Transport> make_embedded_transport(std::shared_ptr<EmbeddedNetwork> network, std::string server);

// Object ids the embedded binderies give: file servers count from 1 in
// bindery order, users from kFirstUserId in the order they are described.
inline constexpr NWOBJ_ID kFirstUserId = 0x00010001;

}   // namespace nwcalls
