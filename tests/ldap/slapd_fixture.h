// Real slapd instances for tests: each in its own temporary directory, on a
// free loopback port, started in the foreground as a child and stopped by its
// PID. Also a test CA for TLS.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "temp_dir.h"

namespace kelvora_test {

using ::TempDir;

// A CA and a server certificate for 127.0.0.1 (or another address) signed by it, made with
// openssl into dir.
struct TestCa {
    std::string ca_file, cert_file, key_file;
    bool make(const std::string& dir, std::string& error, const std::string& address = "127.0.0.1");
};

struct DirectoryUser {
    std::string uid;          // stored as given; the server matches it ignoring case
    std::string password;     // stored in the clear in the test data
    bool may_change = true;   // false: the user may read but not write its own password
};

struct SlapdOptions {
    std::string suffix = "dc=fs1,dc=test";   // must start with a dc= RDN
    int min_length = 0;                      // the default policy's pwdMinLength
    int history = 0;                         // the default policy's pwdInHistory
    std::vector<DirectoryUser> users;        // under ou=people
    std::vector<std::string> servers;        // device objects under ou=servers, added in this order
    std::string extra_ldif;                  // further entries, appended to the data as given
    const TestCa* tls = nullptr;             // serve StartTLS with this CA's server certificate
    int idle_timeout = 0;                    // seconds; slapd's idletimeout closes idle links (0: never)
    bool hide_people = false;                // anonymous users may bind but not see the entries under ou=people
    bool slow_hash = false;                  // new passwords hashed with argon2 costing about 2 s (and so each
                                             // check of one)
};

class SlapdServer {
public:
    SlapdServer() = default;
    ~SlapdServer() { stop(); }
    SlapdServer(const SlapdServer&) = delete;
    SlapdServer& operator=(const SlapdServer&) = delete;

    // Writes slapd.conf and the data, loads it with slapadd, starts slapd on
    // a free loopback port and waits (a few seconds at most) until it
    // answers. On failure, error holds the reason and slapd's output.
    bool start(const SlapdOptions& options, std::string& error);

    // Stops the instance by its PID (SIGTERM, then SIGKILL after a few
    // seconds) and waits for it. The data stays until the object goes.
    void stop();

    // Stops the instance and starts it again on the same port with the same
    // data, as an administrator's restart does.
    bool restart(std::string& error);

    bool running() const { return m_pid > 0; }
    int port() const { return m_port; }
    std::string uri() const;
    const std::string& suffix() const { return m_suffix; }
    std::string people_base() const { return "ou=people," + m_suffix; }
    std::string servers_base() const { return "ou=servers," + m_suffix; }
    std::string user_dn(const std::string& uid) const { return "uid=" + uid + "," + people_base(); }

    // The fields of a directory server's table in the workstation's
    // description for this instance (one "key = value" a line, without
    // name and kind); extra lines, e.g. timeouts, are appended.
    std::string toml_fields(const std::string& extra = "") const;

    // Whether a simple bind as dn with this password succeeds (over StartTLS
    // when the instance serves TLS).
    bool can_bind(const std::string& dn, const std::string& password) const;

    // What ldapwhoami says after a simple bind as dn with this password
    // (over StartTLS when the instance serves TLS), e.g. "dn:uid=alice,...";
    // its error output when the bind fails.
    std::string whoami(const std::string& dn, const std::string& password) const;

private:
    bool launch(std::string& error);
    bool launch_on(int port, std::string& error);

    TempDir m_dir;
    std::string m_suffix;
    std::string m_ca_file;
    pid_t m_pid = -1;
    int m_port = 0;
};

}   // namespace kelvora_test
