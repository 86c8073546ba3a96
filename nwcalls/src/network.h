// The embedded network's model: file servers with their binderies, the
// users each bindery holds and the rules for their passwords. It knows
// nothing of the workstation, its connections or the file it came from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "answers.h"
#include "nwcalls.h"

namespace nwcalls {

struct PasswordRules {
    std::int64_t min_length = 0;   // bytes a new password needs at least
    bool unique = false;           // a new password may not be one used before
    std::int64_t history = 0;      // earlier hashes remembered besides the current one
    bool may_change = true;        // the user may change the password at all
};

struct BinderyUser {
    std::string name;
    std::string hash;                    // crypt(3) form
    std::vector<std::string> previous;   // earlier hashes, newest first, at most rules.history
    PasswordRules rules;
};

struct FileServer {
    std::string name;
    std::vector<std::string> bindery;   // file-server objects in scan order
    std::vector<BinderyUser> users;
    bool bindery_locked = false;
    std::optional<NWCCODE> answer;   // a fixed answer to every change
};

struct Network {
    std::vector<FileServer> servers;
    // Each server's place in servers under its folded name.
    std::unordered_map<std::string, std::size_t> index;

    void add(FileServer server);
};

// The server or user of that name, ignoring case; null when there is none.
FileServer* find_server(Network& network, std::string_view name);
const FileServer* find_server(const Network& network, std::string_view name);
BinderyUser* find_user(FileServer& server, std::string_view name);
const BinderyUser* find_user(const FileServer& server, std::string_view name);

// Decides a password change on server without changing anything. Checks,
// in order: a fixed answer, a wildcard in the name, the locked bindery, no
// such user of that type, the old password, whether the user may change it,
// the minimum length, reuse. On kPasswordChanged, new_hash holds the new
// password's hash (or the call fails with NWE_STORE_FAILED when libcrypt
// cannot make one).
NWCCODE decide_change(const FileServer& server, std::string_view object_name, NWOBJ_TYPE type,
                      std::string_view old_password, std::string_view new_password, std::string& new_hash);

// The work of the hash checks of one change, in the units of check_work()
// (hash.h). A change on one server checks the old password against the
// current hash and, for a user with unique passwords, the new one against
// the current hash and each earlier one kept: at most 2 + 64 checks. It may
// cost at most kMaxServerWork, which is what 64 earlier hashes the library
// made itself need; one change of the program reaches at most
// kServersPerChange servers, which together may cost at most
// kMaxChangeWork (about 3 s of checks on a 2020s desktop). A description
// asking for more is refused.
inline constexpr std::int64_t kMaxServerWork = 66;
inline constexpr std::int64_t kMaxChangeWork = 132;
inline constexpr std::size_t kServersPerChange = 8;

// The most the next change of the user's password can cost: the checks it
// makes, each at least one unit, counting the earlier hashes that
// `history` will keep as whole units where they are not there yet. A change
// the library stores never raises it.
std::int64_t change_work(const BinderyUser& user);

// Makes new_hash the user's password, remembering the old hash as the
// rules say.
void apply_change(BinderyUser& user, const std::string& new_hash);

}   // namespace nwcalls
