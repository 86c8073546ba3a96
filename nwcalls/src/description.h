// The workstation's network description: the TOML file that says which
// servers exist, what their binderies hold and how the workstation is
// attached to them. Reading it checks everything a later call relies on.
#pragma once

#include <string>
#include <vector>

#include <toml++/toml.h>

#include "network.h"

namespace nwcalls {

// One of the workstation's connections, in handle order after the home.
struct Attachment {
    std::string server;
    bool in_use = true;               // false: present, but the server did not answer at start-up
    bool drops_after_start = false;   // the connection goes once NWISIDINUSE has seen it in use
};

struct Workstation {
    std::string home;    // the server on connection handle 1
    std::string login;   // the user logged in there; empty: attached, but nobody is logged in
    std::vector<Attachment> attachments;
};

// A server reached over LDAP: its table is handed to the directory transport.
struct DirectoryServer {
    std::string name;
    toml::table table;
};

struct Description {
    Workstation workstation;
    Network network;   // the embedded servers
    std::vector<DirectoryServer> directory_servers;
    toml::table document;   // the file as parsed, for rewriting it
};

// Parses and checks text, the contents of the file at path. On failure
// returns false with error set to one line naming the file and the field.
bool read_description(const std::string& text, const std::string& path, Description& out, std::string& error);

// Whether the description names a directory server of that name.
const DirectoryServer* find_directory_server(const Description& description, std::string_view name);

}   // namespace nwcalls
