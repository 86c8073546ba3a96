// The slapd test fixture: configuration and data written from the options,
// slapadd to load them, slapd as a foreground child on a free loopback port.
#include "slapd_fixture.h"

#include <ldap.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "loopback.h"

namespace kelvora_test {

namespace {

using namespace std::chrono_literals;

// The value of the suffix's first RDN ("fs1" of "dc=fs1,dc=test").
std::string first_dc(const std::string& suffix) {
    // For "dc=fs1,dc=test" the comma is at 6, so 6 - 3 = 3 characters are taken from position 3,
    // giving "fs1". Without a comma the rest of the string is taken. The suffix must begin with
    // "dc=".
    const auto end = suffix.find(',');
    return suffix.substr(3, end == std::string::npos ? std::string::npos : end - 3);
}

// The order of the text matters to slapd: modules are loaded before anything uses them, global
// settings stand before the database line, and the overlay and access rules after it belong to
// that database.
std::string slapd_conf(const std::string& dir, const SlapdOptions& o) {
    std::ostringstream c;
    c << "include /etc/ldap/schema/core.schema\n"
         "include /etc/ldap/schema/cosine.schema\n"
         "include /etc/ldap/schema/inetorgperson.schema\n"
         "modulepath /usr/lib/ldap\n"
         "moduleload back_mdb\n"
         "moduleload ppolicy\n";
    // About 2 s a hash: a server that is still at work on a change long
    // after the request reached it.
    if (o.slow_hash) c << "moduleload argon2 m=65536 t=32 p=1\npassword-hash {ARGON2}\n";
    c << "pidfile " << dir << "/slapd.pid\n"
      << "argsfile " << dir << "/slapd.args\n";
    // This is a global setting, so it has to precede the database line; at zero it is left out and
    // slapd keeps its default.
    if (o.idle_timeout > 0) c << "idletimeout " << o.idle_timeout << "\n";
    if (o.tls) {
        c << "TLSCACertificateFile " << o.tls->ca_file << "\n"
          << "TLSCertificateFile " << o.tls->cert_file << "\n"
          << "TLSCertificateKeyFile " << o.tls->key_file << "\n";
    }
    // The data is a test's, thrown away after it: no flush to disk for
    // every write, which would make each change wait on the disk.
    c << "database mdb\n"
         "maxsize 16777216\n"
         "dbnosync\n"
      << "suffix \"" << o.suffix << "\"\n"
      << "rootdn \"cn=admin," << o.suffix << "\"\n"
      << "directory " << dir << "/db\n"
      << "index objectClass eq\n"
      << "overlay ppolicy\n"
      << "ppolicy_default \"cn=default,ou=policies," << o.suffix << "\"\n"
      << "ppolicy_hash_cleartext\n"
      << "access to attrs=userPassword\n";
    // slapd stops at the first "by" clause that matches, so users who may not change their
    // password must be listed before "by self write". They can still log in, because a bind is
    // checked while the connection is anonymous and falls to "by anonymous auth".
    for (const auto& u : o.users)
        if (!u.may_change) c << "  by dn.exact=\"uid=" << u.uid << ",ou=people," << o.suffix << "\" read\n";
    c << "  by self write\n  by anonymous auth\n  by * none\n";
    // The first matching access rule decides, so this one must stand before the general read rule
    // below. Anonymous clients can then bind as a person but not look one up, while users already
    // bound can read the entries.
    if (o.hide_people)
        c << "access to dn.children=\"ou=people," << o.suffix
          << "\"\n  by users read\n  by anonymous auth\n  by * none\n";
    c << "access to * by * read\n";
    return c.str();
}

// Parents are written before their children, and a blank line ends each record. The extra LDIF
// goes in last and unchanged, so it can hang entries below the units made here but must itself
// consist of complete records.
std::string data_ldif(const SlapdOptions& o) {
    std::ostringstream d;
    d << "dn: " << o.suffix << "\nobjectClass: dcObject\nobjectClass: organization\ndc: " << first_dc(o.suffix)
      << "\no: " << first_dc(o.suffix) << "\n\n";
    for (const char* ou : {"people", "servers", "policies"})
        d << "dn: ou=" << ou << "," << o.suffix << "\nobjectClass: organizationalUnit\nou: " << ou << "\n\n";
    // This DN must match the ppolicy_default line of the configuration, or the limits would not
    // apply. pwdPolicy is an auxiliary class, so organizationalRole supplies the structural one. A
    // nonzero pwdCheckQuality is needed for pwdMinLength to be enforced.
    d << "dn: cn=default,ou=policies," << o.suffix
      << "\nobjectClass: organizationalRole\nobjectClass: pwdPolicy\ncn: default\npwdAttribute: userPassword\n"
      << "pwdMinLength: " << o.min_length << "\npwdInHistory: " << o.history
      << "\npwdCheckQuality: 2\npwdAllowUserChange: TRUE\n\n";
    for (const auto& u : o.users) {
        d << "dn: uid=" << u.uid << ",ou=people," << o.suffix << "\nobjectClass: inetOrgPerson\nuid: " << u.uid
          << "\ncn: " << u.uid << "\nsn: " << u.uid << "\nuserPassword: " << u.password << "\n\n";
    }
    for (const auto& s : o.servers)
        d << "dn: cn=" << s << ",ou=servers," << o.suffix << "\nobjectClass: device\ncn: " << s << "\n\n";
    d << o.extra_ldif;
    return d.str();
}

// Whether slapd answers an anonymous bind within a second.
bool answers(const std::string& uri) {
    LDAP* ld = nullptr;
    // This only prepares the handle; the connection is made by the bind below, so the options set
    // in between still govern it.
    if (ldap_initialize(&ld, uri.c_str()) != LDAP_SUCCESS) return false;
    const int version = LDAP_VERSION3;
    timeval second{1, 0};
    ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    // The network timeout limits the connecting and the other one the wait for an answer, so a
    // server that accepts but stays silent cannot hold up the polling.
    ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &second);
    ldap_set_option(ld, LDAP_OPT_TIMEOUT, &second);
    berval empty{0, nullptr};
    const int rc = ldap_sasl_bind_s(ld, nullptr, LDAP_SASL_SIMPLE, &empty, nullptr, nullptr, nullptr);
    // The unbind also frees the handle, so it runs whether or not the bind succeeded.
    ldap_unbind_ext_s(ld, nullptr, nullptr);
    return rc == LDAP_SUCCESS;
}

}   // namespace

bool TestCa::make(const std::string& dir, std::string& error, const std::string& address) {
    ca_file = dir + "/ca.pem";
    cert_file = dir + "/server.pem";
    key_file = dir + "/server.key";
    const std::string log = dir + "/openssl.log", ext = dir + "/server.ext", csr = dir + "/server.csr";
    // The server is addressed by IP number, so the certificate carries that address as a
    // subjectAltName for clients to compare.
    write_text(ext, "subjectAltName=IP:" + address + "\nbasicConstraints=CA:FALSE\n");
    // Each step uses files left by the earlier ones: the self-signed CA and its key, then the
    // server's key and request, then the request signed by the CA with the extensions file.
    const std::vector<std::vector<std::string>> steps = {
        {"openssl",
         "req",
         "-x509",
         "-newkey",
         "ec",
         "-pkeyopt",
         "ec_paramgen_curve:prime256v1",
         "-nodes",
         "-keyout",
         dir + "/ca.key",
         "-out",
         ca_file,
         "-days",
         "2",
         "-subj",
         "/CN=Kelvora Test CA",
         "-addext",
         "basicConstraints=critical,CA:TRUE",
         "-addext",
         "keyUsage=critical,keyCertSign,cRLSign"},
        {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         key_file, "-out", csr, "-subj", "/CN=" + address},
        {"openssl", "x509", "-req", "-in", csr, "-CA", ca_file, "-CAkey", dir + "/ca.key", "-CAcreateserial",
         "-out", cert_file, "-days", "2", "-extfile", ext},
    };
    for (const auto& step : steps) {
        // The first failure ends the sequence; step[1] is the subcommand, so the message reads,
        // for example, "openssl x509 failed: " followed by the log.
        if (run_child(step, {.log = log}) != 0) {
            error = "openssl " + step[1] + " failed: " + read_text(log);
            return false;
        }
    }
    return true;
}

std::string SlapdServer::uri() const {
    return "ldap://127.0.0.1:" + std::to_string(m_port) + "/";
}

std::string SlapdServer::toml_fields(const std::string& extra) const {
    std::string fields = "uri = \"" + uri() + "\"\nuser_base = \"" + people_base() + "\"\nserver_base = \"" +
                         servers_base() + "\"\n";
    // A non-empty CA path is what marks the instance as using TLS. The extra text follows in the
    // same TOML table, so it should hold plain key lines.
    if (!m_ca_file.empty()) fields += "start_tls = true\nca_file = \"" + m_ca_file + "\"\n";
    return fields + extra;
}

bool SlapdServer::start(const SlapdOptions& options, std::string& error) {
    const std::string& dir = m_dir.path();
    if (dir.empty()) {
        error = "no temporary directory";
        return false;
    }
    // The suffix and CA path are kept because the address fields and the later binds are built
    // from them after the options are gone.
    m_suffix = options.suffix;
    m_ca_file = options.tls ? options.tls->ca_file : "";
    std::filesystem::create_directories(dir + "/db");
    if (!write_text(dir + "/slapd.conf", slapd_conf(dir, options)) ||
        !write_text(dir + "/data.ldif", data_ldif(options))) {
        error = "cannot write the configuration in " + dir;
        return false;
    }
    // slapadd writes straight into the database directory, so it has to finish before slapd opens
    // it.
    if (run_child({"slapadd", "-q", "-f", dir + "/slapd.conf", "-l", dir + "/data.ldif"},
                  {.log = dir + "/slapadd.log"}) != 0) {
        error = "slapadd failed: " + read_text(dir + "/slapadd.log");
        return false;
    }
    // The port is free when picked but another process may take it first:
    // slapd then ends at once, and another port is tried.
    for (int attempt = 0; attempt < 5; ++attempt)
        if (launch(error)) return true;
    // After five failed attempts, error still holds the message of the last one.
    return false;
}

bool SlapdServer::restart(std::string& error) {
    // Clients already hold a description with this port, so the same one is taken again.
    // Configuration and database are reused without another slapadd, which keeps password changes
    // made before the restart.
    const int port = m_port;
    stop();
    // The old listener's port may take a moment to be free again.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (launch_on(port, error)) return true;
        // The pauses add up to 50 x 100 ms = 5 s, on top of the time each launch takes.
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

bool SlapdServer::launch(std::string& error) {
    // A fresh port is picked on each call, which makes repeating it in start() worthwhile.
    return launch_on(free_loopback_port(), error);
}

bool SlapdServer::launch_on(int port, std::string& error) {
    const std::string& dir = m_dir.path();
    // The port is stored first because uri() reads it, both for slapd's listening address and for
    // the probe below.
    m_port = port;
    const std::string log = dir + "/slapd.log";
    // Given -d, even at level 0, slapd does not detach, so m_pid stays the pid of the server
    // itself.
    m_pid = start_child({"slapd", "-h", uri(), "-f", dir + "/slapd.conf", "-d", "0"}, {.log = log});
    if (m_pid < 0) {
        error = "cannot run slapd";
        return false;
    }
    // The wait tells apart a server that answers the probe, one that exits early, and one that
    // does neither within ten seconds.
    switch (await_daemons(
        {&m_pid}, [this] { return answers(uri()); }, 10s)) {
        case Started::Answering:
            return true;
        case Started::Ended:
            error = "slapd ended at start: " + read_text(log);
            return false;
        case Started::Silent:
            break;
    }
    // A silent slapd may still be running and holding the port and database, so it is stopped
    // before the caller tries again.
    stop();
    error = "slapd did not answer: " + read_text(log);
    return false;
}

void SlapdServer::stop() {
    stop_child(m_pid);
}

// False covers a failed connection, a failed StartTLS and a refused bind alike, so a false result
// alone does not prove the password wrong.
bool SlapdServer::can_bind(const std::string& dn, const std::string& password) const {
    LDAP* ld = nullptr;
    if (ldap_initialize(&ld, uri().c_str()) != LDAP_SUCCESS) return false;
    const int version = LDAP_VERSION3;
    const int demand = LDAP_OPT_X_TLS_DEMAND;
    const int client = 0;
    timeval timeout{3, 0};
    ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &timeout);
    ldap_set_option(ld, LDAP_OPT_TIMEOUT, &timeout);
    int rc = LDAP_SUCCESS;
    if (!m_ca_file.empty()) {
        ldap_set_option(ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
        ldap_set_option(ld, LDAP_OPT_X_TLS_CACERTFILE, m_ca_file.c_str());
        // The TLS options take effect when a new context is built from them, so this call comes
        // after them and before StartTLS; the value 0 asks for a client context.
        ldap_set_option(ld, LDAP_OPT_X_TLS_NEWCTX, &client);
        rc = ldap_start_tls_s(ld, nullptr, nullptr);
    }
    // The length is passed explicitly, so the password goes out byte for byte; the cast is there
    // only because berval holds a non-const pointer.
    berval credentials{password.size(), const_cast<char*>(password.data())};
    // The bind is skipped when StartTLS failed, so the password is not sent over an unprotected
    // link on a TLS instance.
    if (rc == LDAP_SUCCESS)
        rc = ldap_sasl_bind_s(ld, dn.c_str(), LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr, nullptr);
    ldap_unbind_ext_s(ld, nullptr, nullptr);
    return rc == LDAP_SUCCESS;
}

std::string SlapdServer::whoami(const std::string& dn, const std::string& password) const {
    // The password goes in a file of the instance's (-y takes the file's
    // bytes as they are), not on the command line.
    const std::string secret = m_dir.path() + "/whoami.secret", log = m_dir.path() + "/whoami.log";
    // The file is made empty and narrowed to its owner before the password is written into it.
    write_text(secret, "");
    std::filesystem::permissions(secret, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    write_text(secret, password);
    write_text(log, "");
    std::vector<std::string> argv = {"ldapwhoami", "-x", "-o", "nettimeout=3", "-H",
                                     uri(),        "-D", dn,   "-y",           secret};
    // With -ZZ the tool gives up unless StartTLS succeeds; a single Z would let it carry on
    // without.
    if (!m_ca_file.empty()) argv.push_back("-ZZ");
    // The exit status is not looked at: the caller compares the text, and a failed bind yields
    // whatever the tool put in the log.
    run_child(argv, {.environment = {"LDAPTLS_CACERT=" + m_ca_file}, .log = log});
    std::filesystem::remove(secret);
    std::string said = read_text(log);
    // Line ends are trimmed so that the result can be compared directly with "dn:" followed by the
    // user's DN.
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r'))
        said.pop_back();
    return said;
}

}   // namespace kelvora_test
