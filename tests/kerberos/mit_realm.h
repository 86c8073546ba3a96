// A private MIT Kerberos realm for tests: its database, krb5.conf and
// kdc.conf in a temporary directory (given to the servers through
// KRB5_CONFIG and KRB5_KDC_PROFILE, never to the code under test), krb5kdc
// and kadmind in the foreground on free loopback ports, stopped by their
// PIDs.
#pragma once

#include <sys/types.h>

#include <string>

#include "temp_dir.h"

namespace kelvora_test {

struct RealmOptions {
    std::string realm = "KELVORA.TEST";
    int min_length = 8;       // the users' policy
    int history = 3;          // passwords remembered, the current one included
    int min_classes = 1;      // character classes a new password needs
    int slow_change_ms = 0;   // kadmind waits this long before it carries out a password change
};

class MitRealm {
public:
    MitRealm() = default;
    ~MitRealm() { stop(); }
    MitRealm(const MitRealm&) = delete;
    MitRealm& operator=(const MitRealm&) = delete;

    // Creates the realm and its policy ("users") and starts both servers.
    bool start(const RealmOptions& options, std::string& error);
    void stop();

    // A principal under the users' policy; flags as kadmin takes them
    // ("+needchange", "-allow_tix", ...). Preauthentication is required.
    bool add_user(const std::string& name, const std::string& password, const std::string& flags = "");
    // Any kadmin.local query; true when it succeeded.
    bool kadmin(const std::string& query);

    // Whether kinit, run with the realm's own krb5.conf, accepts the
    // password for the principal (name@realm).
    bool kinit(const std::string& name, const std::string& password) const;

    const std::string& realm() const { return m_realm; }
    int kdc_port() const { return m_kdc_port; }
    int kpasswd_port() const { return m_kpasswd_port; }
    const std::string& dir() const { return m_dir.path(); }
    std::string krb5_conf() const { return m_dir.file("krb5.conf"); }

    // The fields of a realm's table in the workstation's description (one
    // "key = value" a line, without name and kind); extra lines appended.
    std::string toml_fields(const std::string& extra = "") const;

private:
    bool launch(std::string& error);
    std::string environment_config() const;

    TempDir m_dir;
    std::string m_realm;
    int m_slow_change_ms = 0;
    int m_kdc_port = 0, m_kpasswd_port = 0, m_kadmin_port = 0;
    pid_t m_kdc = -1, m_kadmind = -1;
};

}   // namespace kelvora_test
