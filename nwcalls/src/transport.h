// The seam between the requester and the servers it talks to. Each
// connection of the workstation is one Transport; the seven operations go
// through this interface and do not care whether the server is one of the
// embedded network's or a directory server reached over LDAP.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "nwcalls.h"

namespace nwcalls {

// One object returned by a bindery scan.
struct ScannedObject {
    std::string name;   // at most 47 bytes
    NWOBJ_TYPE type = 0;
    NWOBJ_ID id = 0;
    std::uint8_t has_properties = 0;
    std::uint8_t flags = 0;
    std::uint8_t security = 0;
};

class Transport {
public:
    virtual ~Transport() = default;

    // The file server's name as the workstation knows it.
    virtual const std::string& server_name() const = 0;

    // Whether the attachment is in use (a server that could not be reached
    // at start-up is attached but not in use).
    virtual bool in_use() const = 0;

    // Why a server of the description's that the workstation is attached
    // to was found not in use at start-up (unreachable, a certificate that
    // fails verification...), in a few words for the system log; empty
    // when it is in use or nothing can be said. Never a secret.
    virtual std::string why_not_in_use() const { return {}; }

    // The position-th object (counting from 0) of the server's bindery that
    // matches the pattern and type, in the order the server returns them.
    virtual NWCCODE scan_object(std::string_view pattern, NWOBJ_TYPE type, std::uint32_t position,
                                ScannedObject& out) = 0;

    // Whether the server folds passwords to upper case, as NetWare does (the
    // caller then upper-cases them before a change), or takes them exactly
    // as given, as directory servers do.
    virtual bool folds_password_case() const = 0;

    // For a check of the network without a password (kelvora-lite --check),
    // of a server in use: how it is reached, in a few words ("ldaps://fs1/,
    // TLS verified"); whether it has the user, where the kind can tell
    // without a password; and why it would refuse every change, if it
    // would. Never a secret.
    enum class UserPresence { Found, Missing, Unknown };
    struct Check {
        std::string how;
        UserPresence user = UserPresence::Unknown;
        std::string refusal;     // empty: a change can be made
        std::string user_name;   // the user's name there, where it is not the login's
    };
    virtual Check check(std::string_view login) {
        (void)login;
        return {};
    }

    // Changes an object's password. The texts are the caller's bytes; the
    // transport wipes any copy it makes.
    virtual NWCCODE change_password(std::string_view object_name, NWOBJ_TYPE type, std::string_view old_password,
                                    std::string_view new_password) = 0;
};

}   // namespace nwcalls
