// A throw-away Active Directory domain for tests: Samba as a domain
// controller, provisioned once per test run into a template folder (the
// "ad_template" test, which ctest runs before the others) and copied for
// each test into a temporary directory of its own, on a loopback address
// of its own (AD's ports are fixed), with a test CA and a certificate for
// that address, started in the foreground and stopped by its PID.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "slapd_fixture.h"
#include "temp_dir.h"

namespace kelvora_test {

inline constexpr const char* kDomain = "kelvora.test";
inline constexpr const char* kRealm = "KELVORA.TEST";
inline constexpr const char* kUsersBase = "CN=Users,DC=kelvora,DC=test";

// Why this machine cannot run a domain controller ("" when it can): no
// samba or its provisioning data, no permission for AD's ports.
std::string samba_unavailable();

// Provisions the template into dir (removing what was there): the domain
// and its password settings (at least 8 characters, a history of 3, no
// complexity rule, no minimum age, locked after 3 failed logons; a policy
// "young" with a minimum age of a day). Returns false with the reason.
bool provision_template(const std::string& dir, std::string& error);

// Where the run's template is (set at build time).
std::string template_dir();

struct DomainUser {
    std::string name;
    std::string password;
    bool must_change = false;   // must change the password at next logon
    bool disabled = false;
    bool locked = false;
    bool young = false;   // under a policy whose minimum password age is one day
};

struct DomainOptions {
    bool complexity = false;   // the domain's complexity rule on
    int slow_change_ms = 0;    // every password change waits this long (a check password script that sleeps)
};

class SambaDomain {
public:
    SambaDomain() = default;
    ~SambaDomain() { stop(); }
    SambaDomain(const SambaDomain&) = delete;
    SambaDomain& operator=(const SambaDomain&) = delete;

    // Copies the template, adds the users, picks a free loopback address,
    // makes the certificate and starts samba; waits until LDAPS answers.
    bool start(const std::vector<DomainUser>& users, std::string& error, const DomainOptions& options = {});
    void stop();

    const std::string& address() const { return m_address; }
    const std::string& ca_file() const { return m_ca.ca_file; }

    // The fields of a domain's table in the workstation's description.
    std::string toml_fields(const std::string& extra = "") const;

    // Whether a simple bind over LDAPS as name@domain with this password
    // succeeds (a base search of the root DSE then answers).
    bool can_bind(const std::string& name, const std::string& password) const;

private:
    bool copy_template(std::string& error);
    bool add_user(const DomainUser& user, std::string& error);
    bool claim_address(std::string& error);
    bool launch(std::string& error);
    std::string smb_conf() const { return m_dir.file("etc/smb.conf"); }

    TempDir m_dir;
    DomainOptions m_options;
    TestCa m_ca;   // its CA and a certificate for the address
    std::string m_address;
    int m_address_lock = -1;
    pid_t m_pid = -1;
};

}   // namespace kelvora_test
