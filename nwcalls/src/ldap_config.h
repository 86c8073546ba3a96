// A directory server's entry in the workstation's description: where it is,
// how the link is protected, where its users and file-server objects live,
// and how long to wait for it.
#pragma once

#include <chrono>
#include <string>

#include <toml++/toml.h>

namespace nwcalls::ldap {

struct DirectoryConfig {
    std::string uri;                                   // ldap://host:port/ or ldaps://host:port/
    bool start_tls = false;                            // StartTLS right after connecting (ldap:// only)
    std::string ca_file;                               // CA certificates for TLS; empty: the system's
    std::string user_base;                             // DN under which the users live
    std::string user_attribute = "uid";                // naming attribute of a user's entry
    std::string server_base;                           // DN of the file-server objects; empty: none listed
    std::chrono::milliseconds connect_timeout{3000};   // for the TCP (and TLS) connect
    std::chrono::milliseconds answer_timeout{5000};    // for each answer of the server
};

// Reads the fields of a directory server's table. Unknown keys are refused
// (a misspelt "start_tls" must not quietly mean "no"); "kind" and "name"
// belong to the description reader and are passed over. On failure returns
// false with a one-line reason naming the field.
bool read_directory_config(const toml::table& server, DirectoryConfig& config, std::string& error);

}   // namespace nwcalls::ldap
