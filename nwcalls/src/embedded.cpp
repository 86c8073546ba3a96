// Connections to the embedded network's servers, and the stored password
// change.
#include "embedded.h"

#include <cstdio>

#include "in_place.h"
#include "text.h"

namespace nwcalls {
namespace {

// Answers scans from the embedded network's model and stores password changes in its description
// file. A transport keeps a server name and shares ownership of the network, to which it hands
// each change. The network then takes the file lock, rereads the file if it differs from the one
// last seen, decides on that current state, and replaces the file before updating its own copy.
// Failures to lock, read or store are printed to stderr and answered with NWE_STORE_FAILED.
void report(const std::string& problem) {
    std::fprintf(stderr, "nwcalls: %s\n", problem.c_str());
}

class EmbeddedTransport final : public Transport {
public:
    EmbeddedTransport(std::shared_ptr<EmbeddedNetwork> network, std::string server)
        : m_network(std::move(network)), m_server(std::move(server)) {}

    const std::string& server_name() const override { return m_server; }
    bool in_use() const override { return true; }
    bool folds_password_case() const override { return true; }

    NWCCODE scan_object(std::string_view pattern, NWOBJ_TYPE type, std::uint32_t position,
                        ScannedObject& out) override;

    NWCCODE change_password(std::string_view object_name, NWOBJ_TYPE type, std::string_view old_password,
                            std::string_view new_password) override {
        return m_network->change_password(m_server, object_name, type, old_password, new_password);
    }

    // The bindery lists every user of the server.
    Check check(std::string_view login) override {
        ScannedObject user;
        // Position 0 asks for the first match. A server absent from the model also ends as
        // Missing, since the scan then finds no entries.
        const bool found = scan_object(login, OT_USER, 0, user) == NWE_OK;
        return {"embedded", found ? UserPresence::Found : UserPresence::Missing, {}, {}};
    }

private:
    std::shared_ptr<EmbeddedNetwork> m_network;
    std::string m_server;
};

bool type_matches(NWOBJ_TYPE wanted, NWOBJ_TYPE type) {
    return wanted == OT_WILD || wanted == type;
}

// The bindery's objects in scan order: its file servers, then its users.
NWCCODE EmbeddedTransport::scan_object(std::string_view pattern, NWOBJ_TYPE type, std::uint32_t position,
                                       ScannedObject& out) {
    const FileServer* server = find_server(m_network->model(), m_server);
    if (server == nullptr) return NWE_NO_MORE_ENTRIES;
    // One count runs through both loops, so positions carry on from the file servers into the
    // users. With one matching server and two matching users, position 1 skips the server and
    // returns the first of those users.
    std::uint32_t seen = 0;
    auto offer = [&](const std::string& name, NWOBJ_TYPE object_type, NWOBJ_ID id, std::uint8_t security) {
        if (!type_matches(type, object_type) || !wildcard_match(pattern, name)) return false;
        if (seen++ != position) return false;
        out = ScannedObject{name, object_type, id, 1, 0, security};
        return true;
    };
    for (std::size_t i = 0; i < server->bindery.size(); ++i) {
        // The id comes from the index in the list, not from the match count, so an object has the
        // same id whichever pattern finds it.
        if (offer(server->bindery[i], OT_FILE_SERVER, static_cast<NWOBJ_ID>(i + 1), 0x40)) return NWE_OK;
    }
    for (std::size_t i = 0; i < server->users.size(); ++i) {
        if (offer(server->users[i].name, OT_USER, kFirstUserId + static_cast<NWOBJ_ID>(i), 0x31)) return NWE_OK;
    }
    return NWE_NO_MORE_ENTRIES;
}

}   // namespace

NWCCODE EmbeddedNetwork::change_password(std::string_view server, std::string_view object_name, NWOBJ_TYPE type,
                                         std::string_view old_password, std::string_view new_password) {
    const FileServer* here = find_server(model(), server);
    if (here == nullptr) return NWE_CONN_DROPPED;
    // A server with a fixed answer gives it here, before the file is locked or read.
    if (here->answer) return *here->answer;
    // Held until the function returns, so that reading, deciding and replacing form one step among
    // all who take this lock. Released earlier, another holder's change could be overwritten.
    FileLock lock(*m_file, lock_wait());
    if (!lock.held()) {
        report(lock.error() + "; the change was not made");
        return NWE_STORE_FAILED;
    }
    m_file->remove_leftovers();
    if (!refresh()) return NWE_STORE_FAILED;
    return change_on_current(server, object_name, type, old_password, new_password);
}

// Reads the file again unless it is still the one last read or written.
bool EmbeddedNetwork::refresh() {
    // Everything is read into locals and moved into the members only once the text has parsed, so
    // a failed read or a broken file leaves the last good state in place.
    std::string text, error;
    FileIdentity identity;
    Description fresh;
    ReadOutcome outcome = m_file->read(&m_identity, text, identity, error);
    if (outcome == ReadOutcome::Unchanged) return true;
    if (outcome == ReadOutcome::Failed || !read_description(text, m_file->path(), fresh, error)) {
        report(error + "; the change was not made");
        return false;
    }
    m_last = std::move(fresh);
    m_text = std::move(text);
    m_identity = identity;
    return true;
}

NWCCODE EmbeddedNetwork::change_on_current(std::string_view server, std::string_view object_name, NWOBJ_TYPE type,
                                           std::string_view old_password, std::string_view new_password) {
    // Looked up again by name because a refresh may have replaced m_last, and the file just read
    // may no longer have this server.
    FileServer* current = find_server(m_last.network, server);
    if (current == nullptr) {
        report(m_file->path() + ": server \"" + std::string(server) + "\" is gone; the change was not made");
        return NWE_STORE_FAILED;
    }
    std::string new_hash;
    NWCCODE code = decide_change(*current, object_name, type, old_password, new_password, new_hash);
    // Any other code is the final answer, and nothing has been written by then.
    if (code != kPasswordChanged) return code;
    BinderyUser* user = find_user(*current, object_name);
    // The new hash goes into a copy, so a failed edit or replace leaves the user in memory
    // matching what the file still holds.
    BinderyUser changed = *user;
    apply_change(changed, new_hash);
    std::string text, error;
    toml::table document;
    FileIdentity identity;
    if (!edit_user_hashes(m_text, m_last.document, current->name, changed, text, document, error)) {
        report(m_file->path() + ": " + error + "; the change was not made");
        return NWE_STORE_FAILED;
    }
    if (!m_file->replace(text, identity, error)) {
        report(error + "; the change was not made");
        return NWE_STORE_FAILED;
    }
    *user = std::move(changed);
    // Document, text and identity move on together with the user: the next edit starts from this
    // text and document, and the new identity lets the next refresh recognise the file as its own.
    m_last.document = std::move(document);
    m_text = std::move(text);
    m_identity = identity;
    return NWE_OK;
}

std::unique_ptr<Transport> make_embedded_transport(std::shared_ptr<EmbeddedNetwork> network, std::string server) {
    return std::make_unique<EmbeddedTransport>(std::move(network), std::move(server));
}

}   // namespace nwcalls
