// The MIT realm fixture.
#include "mit_realm.h"

#include <unistd.h>

#include <chrono>
#include <vector>

#include "child_process.h"
#include "loopback.h"

namespace kelvora_test {

using namespace std::chrono_literals;

// Makes the MIT tools read this realm's krb5.conf instead of the machine's; the daemons, kadmin
// and kinit all get it.
std::string MitRealm::environment_config() const {
    return "KRB5_CONFIG=" + krb5_conf();
}

bool MitRealm::start(const RealmOptions& options, std::string& error) {
    m_realm = options.realm;
    m_slow_change_ms = options.slow_change_ms;
    if (dir().empty()) {
        error = "no temporary directory";
        return false;
    }
    // Another process may take a free port before the daemons bind it, so each attempt picks new
    // ones. The fifth failure returns the error launch() left.
    for (int attempt = 0; attempt < 5; ++attempt) {
        stop();
        if (launch(error)) break;
        if (attempt == 4) return false;
    }
    // add_user() puts principals under this policy, so it must exist before the first user. With
    // -minlife 0 a password can be changed right after it was set.
    const std::string policy = "addpol -minlength " + std::to_string(options.min_length) + " -history " +
                               std::to_string(options.history) + " -minclasses " +
                               std::to_string(options.min_classes) + " -minlife 0 users";
    if (!kadmin(policy)) {
        error = "kadmin.local addpol failed: " + read_text(m_dir.file("kadmin.log"));
        return false;
    }
    return true;
}

// Picks ports, writes the configuration for them, creates the database if needed, then starts both
// daemons and waits until they answer.
bool MitRealm::launch(std::string& error) {
    m_kdc_port = free_loopback_port(Protocols::TcpAndUdp);
    m_kpasswd_port = free_loopback_port(Protocols::TcpAndUdp);
    m_kadmin_port = free_loopback_port(Protocols::TcpAndUdp);
    const std::string d = dir();
    const std::string at = "127.0.0.1:";
    const std::string kdc = at + std::to_string(m_kdc_port), kpasswd = at + std::to_string(m_kpasswd_port),
                      kadmin = at + std::to_string(m_kadmin_port);
    // The slow module is loaded only for a positive delay; its length reaches kadmind through
    // KELVORA_PWQUAL_DELAY_MS below.
    write_text(
        d + "/kdc.conf",
        "[kdcdefaults]\n kdc_listen = " + kdc + "\n kdc_tcp_listen = " + kdc + "\n[realms]\n " + m_realm +
            " = {\n  database_name = " + d + "/principal\n  key_stash_file = " + d + "/stash\n  acl_file = " + d +
            "/kadm5.acl\n  kdc_listen = " + kdc + "\n  kdc_tcp_listen = " + kdc + "\n  kpasswd_listen = " +
            kpasswd + "\n  kadmind_listen = " + kadmin + "\n  max_life = 1h\n }\n[logging]\n kdc = FILE:" + d +
            "/kdc.log\n admin_server = FILE:" + d + "/kadmind.log\n" +
            (m_slow_change_ms > 0 ? "[plugins]\n pwqual = {\n  module = slow:" KELVORA_SLOW_PWQUAL "\n }\n" : ""));
    write_text(d + "/krb5.conf", "[libdefaults]\n default_realm = " + m_realm +
                                     "\n dns_lookup_kdc = false\n[realms]\n " + m_realm + " = {\n  kdc = " + kdc +
                                     "\n  admin_server = " + kadmin + "\n  kpasswd_server = " + kpasswd +
                                     "\n }\n");
    // The empty list grants no remote administration rights; kadmin.local opens the database
    // directly and needs none.
    write_text(d + "/kadm5.acl", "");
    // The stash file, written by -s, marks a database already made. A retry with new ports then
    // keeps it, as creating it twice would fail.
    if (access((d + "/stash").c_str(), F_OK) != 0 &&
        run_child({"kdb5_util", "create", "-s", "-P", "master-key", "-r", m_realm},
                  {.environment = {environment_config(), "KRB5_KDC_PROFILE=" + d + "/kdc.conf"},
                   .log = d + "/kdb5_util.log"}) != 0) {
        error = "kdb5_util create failed: " + read_text(d + "/kdb5_util.log");
        return false;
    }
    const ChildOptions daemon{.environment = {environment_config(), "KRB5_KDC_PROFILE=" + d + "/kdc.conf",
                                              "KELVORA_PWQUAL_DELAY_MS=" + std::to_string(m_slow_change_ms)},
                              .log = d + "/daemons.log"};
    // -n and -nofork keep the daemons in the foreground, so these PIDs stay theirs for stop().
    m_kdc = start_child({"krb5kdc", "-n", "-r", m_realm}, daemon);
    m_kadmind = start_child({"kadmind", "-nofork", "-r", m_realm}, daemon);
    // Ready means that both the KDC and the password service accept connections; the kadmin port
    // is not probed.
    const Started started = await_daemons(
        {&m_kdc, &m_kadmind},
        [this] { return accepts("127.0.0.1", m_kdc_port) && accepts("127.0.0.1", m_kpasswd_port); }, 10s, 5ms);
    if (started == Started::Answering) return true;
    // One daemon may still run when the other has ended. Both are stopped before their shared log
    // is read for the error.
    stop();
    error = std::string(started == Started::Ended ? "krb5kdc or kadmind ended at start: "
                                                  : "the realm's servers did not answer: ") +
            read_text(d + "/daemons.log");
    return false;
}

// The database stays on disk, so a later launch() finds the same principals.
void MitRealm::stop() {
    stop_child(m_kdc);
    stop_child(m_kadmind);
}

// Success takes both exit status 0 and a log without the tool's "kadmin.local: " message prefix.
bool MitRealm::kadmin(const std::string& query) {
    const std::string d = dir();
    return run_child({"kadmin.local", "-r", m_realm, "-q", query},
                     {.environment = {environment_config(), "KRB5_KDC_PROFILE=" + d + "/kdc.conf"},
                      .log = d + "/kadmin.log"}) == 0 &&
           read_text(d + "/kadmin.log").find("kadmin.local: ") == std::string::npos;
}

// The flags follow the defaults, so "-policy young" takes the place of "-policy users". The quotes
// keep a password with spaces in one piece.
bool MitRealm::add_user(const std::string& name, const std::string& password, const std::string& flags) {
    return kadmin("addprinc -pw \"" + password + "\" -policy users +requires_preauth " + flags + " " + name);
}

// kinit reads the password as a line from standard input, hence the newline. The MEMORY cache ends
// with the process, so no ticket carries over to the next check.
bool MitRealm::kinit(const std::string& name, const std::string& password) const {
    const std::string d = dir();
    return run_child({"kinit", name + "@" + m_realm},
                     {.environment = {environment_config(), "KRB5CCNAME=MEMORY:kinit"},
                      .input = password + "\n",
                      .log = d + "/kinit.log"}) == 0;
}

// The ports are those of the last launch(), so call this after start(); extra must hold whole TOML
// lines.
std::string MitRealm::toml_fields(const std::string& extra) const {
    return "realm = \"" + m_realm + "\"\nkdc = \"127.0.0.1:" + std::to_string(m_kdc_port) +
           "\"\nkpasswd_server = \"127.0.0.1:" + std::to_string(m_kpasswd_port) + "\"\n" + extra;
}

}   // namespace kelvora_test
