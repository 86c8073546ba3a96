// The workstation's network description: the TOML file that says which
// servers exist, what their binderies hold and how the workstation is
// attached to them. Reading it checks everything a later call relies on.
#pragma once

#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include <toml++/toml.h>

#include "kerberos_config.h"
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

// A directory server (kind = "directory"): where it is, how the link is
// protected, where its users and file-server objects live, and how long to
// wait for it.
struct LdapConfig {
    std::string uri;                                   // ldap://host:port/ or ldaps://host:port/
    bool start_tls = false;                            // StartTLS right after connecting (ldap:// only)
    std::string ca_file;                               // CA certificates for TLS; empty: the system's
    std::string user_base;                             // DN under which the users live
    std::string user_attribute = "uid";                // naming attribute of a user's entry
    std::string server_base;                           // DN of the file-server objects; empty: none listed
    std::chrono::milliseconds connect_timeout{3000};   // for the TCP connect
    std::chrono::milliseconds answer_timeout{5000};    // for each answer of the server
};

struct LdapServer {
    std::string name;
    std::string where;   // its table in the description, "servers[2]", for later errors
    LdapConfig config;
};

// A Kerberos realm's password service (kind = "kerberos").
struct KerberosServer {
    std::string name;
    std::string where;
    krb::KerberosConfig config;
};

// An Active Directory domain controller (kind = "active-directory"): the
// LDAP link, always over TLS (users are found by sAMAccountName; there is
// no server list), and the domain's own Kerberos password service, through
// which users whom the domain does not let bind until they change their
// password change it.
struct ActiveDirectoryConfig {
    LdapConfig link;
    std::string domain;             // the domain's DNS name; users bind as NAME@domain
    krb::KerberosConfig kerberos;   // the realm (the domain in upper case), its KDC and kpasswd
};

struct ActiveDirectoryServer {
    std::string name;
    std::string where;
    ActiveDirectoryConfig config;
};

// The workstation's own login account of the user running the program
// (kind = "local"), changed through the system's passwd. At most one.
struct LocalServer {
    std::string name;
    std::string where;
    std::chrono::milliseconds answer_timeout{5000};   // for each answer of passwd
};

struct Description {
    Workstation workstation;
    Network network;   // the embedded servers
    std::vector<LdapServer> ldap_servers;
    std::vector<KerberosServer> kerberos_servers;
    std::vector<ActiveDirectoryServer> active_directory_servers;
    std::vector<LocalServer> local_servers;
    // Each kind's servers by folded name: their places in the lists above.
    std::unordered_map<std::string, std::size_t> ldap_index, kerberos_index, active_directory_index, local_index;
    toml::table document;   // the file as parsed, for rewriting it
};

// Parses and checks text, the contents of the file at path. On failure
// returns false with error set to one line naming the file and the field.
bool read_description(const std::string& text, const std::string& path, Description& out, std::string& error);

// Reads one directory server's table (where names it in errors, e.g.
// "servers[2]"), as read_description does.
bool read_ldap_server(const toml::table& table, const std::string& where, LdapServer& out, std::string& error);

// The server of that kind and name (ignoring case) the description names,
// or null.
const LdapServer* find_ldap_server(const Description& description, std::string_view name);
const KerberosServer* find_kerberos_server(const Description& description, std::string_view name);
const ActiveDirectoryServer* find_active_directory_server(const Description& description, std::string_view name);
const LocalServer* find_local_server(const Description& description, std::string_view name);

}   // namespace nwcalls
