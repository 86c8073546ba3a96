// Password changes on an embedded file server, decided by its bindery and
// the user's rules.
#include "network.h"

#include <algorithm>
#include <utility>

#include "hash.h"
#include "text.h"

namespace nwcalls {

// Looks up file servers and users by name and decides password changes against a user's stored
// hashes and rules. The decision and the update are separate steps: decide_change only reads the
// server and hands back a new hash, and apply_change then puts that hash in place. change_work
// puts a price on the hash checks that decide_change may make.
void Network::add(FileServer server) {
    // Must run before the push: size() is then the place the server will take, and its name has
    // not been moved away yet.
    index.emplace(folded(server.name), servers.size());
    servers.push_back(std::move(server));
}

const FileServer* find_server(const Network& network, std::string_view name) {
    auto it = network.index.find(folded(name));
    return it == network.index.end() ? nullptr : &network.servers[it->second];
}

FileServer* find_server(Network& network, std::string_view name) {
    return const_cast<FileServer*>(find_server(std::as_const(network), name));
}

const BinderyUser* find_user(const FileServer& server, std::string_view name) {
    for (const BinderyUser& user : server.users) {
        if (equal_ignoring_case(user.name, name)) return &user;
    }
    return nullptr;
}

BinderyUser* find_user(FileServer& server, std::string_view name) {
    return const_cast<BinderyUser*>(find_user(std::as_const(server), name));
}

namespace {

bool used_before(const BinderyUser& user, std::string_view password) {
    if (hash_matches(password, user.hash)) return true;
    return std::any_of(user.previous.begin(), user.previous.end(),
                       [&](const std::string& earlier) { return hash_matches(password, earlier); });
}

}   // namespace

NWCCODE decide_change(const FileServer& server, std::string_view object_name, NWOBJ_TYPE type,
                      std::string_view old_password, std::string_view new_password, std::string& new_hash) {
    if (server.answer) return *server.answer;
    if (has_wildcard(object_name)) return kWildcardInName;
    if (server.bindery_locked) return kBinderyLocked;
    // Objects of other types are never looked up, so they end as kNoSuchObject even when a user
    // has that name.
    const BinderyUser* user = type == OT_USER ? find_user(server, object_name) : nullptr;
    if (user == nullptr) return kNoSuchObject;
    // Checked ahead of the rules, so only a caller with the right old password learns what they
    // refuse.
    if (!hash_matches(old_password, user->hash)) return kWrongPassword;
    if (!user->rules.may_change) return kNoChangeAllowed;
    if (static_cast<std::int64_t>(new_password.size()) < user->rules.min_length) return kPasswordTooShort;
    if (user->rules.unique && used_before(*user, new_password)) return kPasswordUsedBefore;
    std::optional<std::string> hash = make_hash(new_password);
    if (!hash) return NWE_STORE_FAILED;
    new_hash = std::move(*hash);
    return kPasswordChanged;
}

std::int64_t change_work(const BinderyUser& user) {
    auto units = [](const std::string& hash) { return std::max<std::int64_t>(1, check_work(hash)); };
    std::int64_t current = units(user.hash);
    if (!user.rules.unique) return current;
    // The current hash counts twice, once for the old password and once for the new. With 4 units
    // for it, history 3 and one earlier hash of 2 units, the sum is 8 + 2 + 1 + 1 = 12.
    std::int64_t work = 2 * current;
    for (std::int64_t i = 0; i < user.rules.history; ++i) {
        auto at = static_cast<std::size_t>(i);
        work += at < user.previous.size() ? units(user.previous[at]) : 1;
    }
    return work;
}

// With history 2, hash C and previous [B, A], storing D gives previous [C, B] and hash D. With
// history 0, previous is left as it is.
void apply_change(BinderyUser& user, const std::string& new_hash) {
    if (user.rules.history > 0) {
        user.previous.insert(user.previous.begin(), user.hash);
        if (static_cast<std::int64_t>(user.previous.size()) > user.rules.history) {
            user.previous.resize(static_cast<std::size_t>(user.rules.history));
        }
    }
    user.hash = new_hash;
}

}   // namespace nwcalls
