// The MIT realm fixture.
#include "mit_realm.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "child_process.h"

namespace kelvora_test {

namespace {

using namespace std::chrono_literals;

// A loopback port free for both TCP and UDP when asked.
int free_port() {
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int tcp = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (bind(tcp, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(tcp, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        const int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const bool udp_free = bind(udp, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(udp);
        close(tcp);
        if (port > 0 && udp_free) return port;
    }
    return 0;
}

bool answers_tcp(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

}   // namespace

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
    for (int attempt = 0; attempt < 5; ++attempt) {
        stop();
        if (launch(error)) break;
        if (attempt == 4) return false;
    }
    const std::string policy = "addpol -minlength " + std::to_string(options.min_length) + " -history " +
                               std::to_string(options.history) + " -minclasses " +
                               std::to_string(options.min_classes) + " -minlife 0 users";
    if (!kadmin(policy)) {
        error = "kadmin.local addpol failed: " + read_text(m_dir.file("kadmin.log"));
        return false;
    }
    return true;
}

bool MitRealm::launch(std::string& error) {
    m_kdc_port = free_port();
    m_kpasswd_port = free_port();
    m_kadmin_port = free_port();
    const std::string d = dir();
    const std::string at = "127.0.0.1:";
    const std::string kdc = at + std::to_string(m_kdc_port), kpasswd = at + std::to_string(m_kpasswd_port),
                      kadmin = at + std::to_string(m_kadmin_port);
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
    write_text(d + "/kadm5.acl", "");
    if (access((d + "/stash").c_str(), F_OK) != 0 &&
        run_child({"kdb5_util", "create", "-s", "-P", "master-key", "-r", m_realm},
                  {{environment_config(), "KRB5_KDC_PROFILE=" + d + "/kdc.conf"}, "", d + "/kdb5_util.log"}) !=
            0) {
        error = "kdb5_util create failed: " + read_text(d + "/kdb5_util.log");
        return false;
    }
    const ChildOptions daemon{{environment_config(), "KRB5_KDC_PROFILE=" + d + "/kdc.conf",
                               "KELVORA_PWQUAL_DELAY_MS=" + std::to_string(m_slow_change_ms)},
                              "",
                              d + "/daemons.log"};
    m_kdc = start_child({"krb5kdc", "-n", "-r", m_realm}, daemon);
    m_kadmind = start_child({"kadmind", "-nofork", "-r", m_realm}, daemon);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (child_ended(m_kdc) || child_ended(m_kadmind)) {
            m_kdc = m_kadmind = -1;
            error = "krb5kdc or kadmind ended at start: " + read_text(d + "/daemons.log");
            return false;
        }
        if (answers_tcp(m_kdc_port) && answers_tcp(m_kpasswd_port)) return true;
        std::this_thread::sleep_for(5ms);
    }
    error = "the realm's servers did not answer: " + read_text(d + "/daemons.log");
    return false;
}

void MitRealm::stop() {
    stop_child(m_kdc);
    stop_child(m_kadmind);
}

bool MitRealm::kadmin(const std::string& query) {
    const std::string d = dir();
    return run_child({"kadmin.local", "-r", m_realm, "-q", query},
                     {{environment_config(), "KRB5_KDC_PROFILE=" + d + "/kdc.conf"}, "", d + "/kadmin.log"}) ==
               0 &&
           read_text(d + "/kadmin.log").find("kadmin.local: ") == std::string::npos;
}

bool MitRealm::add_user(const std::string& name, const std::string& password, const std::string& flags) {
    return kadmin("addprinc -pw \"" + password + "\" -policy users +requires_preauth " + flags + " " + name);
}

bool MitRealm::kinit(const std::string& name, const std::string& password) const {
    const std::string d = dir();
    return run_child({"kinit", name + "@" + m_realm},
                     {{environment_config(), "KRB5CCNAME=MEMORY:kinit"}, password + "\n", d + "/kinit.log"}) == 0;
}

std::string MitRealm::toml_fields(const std::string& extra) const {
    return "realm = \"" + m_realm + "\"\nkdc = \"127.0.0.1:" + std::to_string(m_kdc_port) +
           "\"\nkpasswd_server = \"127.0.0.1:" + std::to_string(m_kpasswd_port) + "\"\n" + extra;
}

}   // namespace kelvora_test
