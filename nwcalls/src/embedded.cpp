// Connections to the embedded network's servers, and the stored password
// change.
#include "embedded.h"

#include <cstdio>
#include <sstream>

#include "description.h"
#include "store.h"
#include "text.h"

namespace nwcalls {
namespace {

void report(const std::string& problem) {
    std::fprintf(stderr, "nwcalls: %s\n", problem.c_str());
}

toml::table* find_named(toml::table& parent, std::string_view key, std::string_view name) {
    toml::array* array = parent[key].as_array();
    if (array == nullptr) return nullptr;
    for (toml::node& element : *array) {
        toml::table* table = element.as_table();
        if (table == nullptr) continue;
        const toml::value<std::string>* value = (*table)["name"].as_string();
        if (value != nullptr && equal_ignoring_case(value->get(), name)) return table;
    }
    return nullptr;
}

// Writes the user's hashes into the parsed file, leaving all else as it is.
bool update_document(toml::table& document, const FileServer& server, const BinderyUser& user) {
    toml::table* server_table = find_named(document, "servers", server.name);
    toml::table* user_table = server_table == nullptr ? nullptr : find_named(*server_table, "users", user.name);
    if (user_table == nullptr) return false;
    user_table->insert_or_assign("hash", user.hash);
    if (!user.previous.empty() || user_table->contains("previous")) {
        toml::array previous;
        for (const std::string& hash : user.previous)
            previous.push_back(hash);
        user_table->insert_or_assign("previous", std::move(previous));
    }
    return true;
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
    std::uint32_t seen = 0;
    auto offer = [&](const std::string& name, NWOBJ_TYPE object_type, NWOBJ_ID id, std::uint8_t security) {
        if (!type_matches(type, object_type) || !wildcard_match(pattern, name)) return false;
        if (seen++ != position) return false;
        out = ScannedObject{name, object_type, id, 1, 0, security};
        return true;
    };
    for (std::size_t i = 0; i < server->bindery.size(); ++i) {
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
    const FileServer* here = find_server(m_model, server);
    if (here == nullptr) return NWE_CONN_DROPPED;
    if (here->answer) return *here->answer;
    FileLock lock(m_path, lock_wait());
    if (!lock.held()) {
        report(m_path + ".lock: cannot be locked; the change was not made");
        return NWE_STORE_FAILED;
    }
    return change_on_fresh_copy(server, object_name, type, old_password, new_password);
}

NWCCODE EmbeddedNetwork::change_on_fresh_copy(std::string_view server, std::string_view object_name,
                                              NWOBJ_TYPE type, std::string_view old_password,
                                              std::string_view new_password) {
    std::string text, error;
    Description fresh;
    if (!read_text_file(m_path, text, error) || !read_description(text, m_path, fresh, error)) {
        report(error + "; the change was not made");
        return NWE_STORE_FAILED;
    }
    FileServer* fresh_server = find_server(fresh.network, server);
    if (fresh_server == nullptr) {
        report(m_path + ": server \"" + std::string(server) + "\" is gone; the change was not made");
        return NWE_STORE_FAILED;
    }
    std::string new_hash;
    NWCCODE code = decide_change(*fresh_server, object_name, type, old_password, new_password, new_hash);
    if (code != kPasswordChanged) return code;
    BinderyUser* user = find_user(*fresh_server, object_name);
    apply_change(*user, new_hash);
    if (!update_document(fresh.document, *fresh_server, *user)) return NWE_STORE_FAILED;
    std::ostringstream out;
    out << fresh.document << '\n';
    if (!replace_file(m_path, out.str(), error)) {
        report(error + "; the change was not made");
        return NWE_STORE_FAILED;
    }
    m_model = std::move(fresh.network);
    return NWE_OK;
}

std::unique_ptr<Transport> make_embedded_transport(std::shared_ptr<EmbeddedNetwork> network, std::string server) {
    return std::make_unique<EmbeddedTransport>(std::move(network), std::move(server));
}

}   // namespace nwcalls
