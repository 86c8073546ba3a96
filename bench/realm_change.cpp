// One password change on a Kerberos realm (MIT) and on an Active Directory
// domain (Samba), through the client library and with the command-line
// tool that does the same job, side by side in the same run on the same
// servers: kpasswd reading the passwords from a pipe, ldapmodify sending
// AD's unicodePwd modify; and a realm whose first KDC never answers, beside
// kpasswd given the same KDCs. The library's figure includes its check of
// the change (a login, or a bind, with the new password). Prints the
// medians of several rounds and the ratios. Usage: realm_change_bench
// [ROUNDS]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "active_directory.h"
#include "active_directory_codes.h"
#include "child_process.h"
#include "description.h"
#include "kerberos.h"
#include "listeners.h"
#include "mit_realm.h"
#include "samba_domain.h"

namespace {

using namespace kelvora_test;
using Clock = std::chrono::steady_clock;

// Times the same password change made in two ways on one live server: through a Transport and
// through a child process. bench_realm and bench_domain each start a server with alice at
// password(0), wrap the command-line tool in a Tool and hand both to compare. There the two take
// turns, each starting from the password the other left, so a failed change ends the comparison.
// All times are in milliseconds.
double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts its own copy. Nine values give the fifth; an even count gives the upper of the two middle
// ones, so four give the third. The list must not be empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each n gives a different password, so no change in a run returns to an earlier one.
std::string password(int n) {
    return "Bench.Pass" + std::to_string(n);
}

// Packs three bytes into 24 bits and writes them as four 6-bit digits, with = for each missing
// byte. A lone quote mark, 0x22, gives v = 0x220000, digits 8 and 32, and so "Ig==". Empty input
// gives an empty string.
std::string base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended over the
        // other bits.
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[v & 63] : '=';
    }
    return out;
}

using Tool = std::function<bool(const std::string& from, const std::string& to)>;

// Each round the library changes n to n+1 and the tool n+1 to n+2; prints
// the medians and their ratio, or why a change failed (the tool's log).
// The transport each round changes through: the same one, or a fresh one
// (as a program that is started for each change has).
using Through = std::function<nwcalls::Transport&()>;

bool compare(const char* what, int rounds, const Through& through, const char* tool_name, const Tool& tool,
             const std::string& log, double* library_ms = nullptr, double* tool_ms = nullptr) {
    std::vector<double> library, by_tool;
    for (int round = 0, n = 0; round < rounds; ++round, n += 2) {
        nwcalls::Transport& transport = through();
        auto start = Clock::now();
        if (transport.change_password("ALICE", OT_USER, password(n), password(n + 1)) != NWE_OK) {
            std::fprintf(stderr, "%s: a change through the library failed\n", what);
            return false;
        }
        library.push_back(ms_since(start));
        start = Clock::now();
        if (!tool(password(n + 1), password(n + 2))) {
            std::fprintf(stderr, "%s: %s failed: %s\n", what, tool_name, read_text(log).c_str());
            return false;
        }
        by_tool.push_back(ms_since(start));
    }
    const double lib = median(library), hand = median(by_tool);
    if (library_ms) *library_ms = lib;
    if (tool_ms) *tool_ms = hand;
    std::printf(
        "one password change on %s, median of %d rounds\n  library (change and check)  %8.2f ms\n"
        "  %-26s  %8.2f ms\n  ratio tool / library        %8.1f\n",
        what, rounds, lib, tool_name, hand, hand / lib);
    return true;
}

bool bench_realm(int rounds) {
    MitRealm realm;
    std::string error;
    RealmOptions options;
    options.history = 1;
    if (!realm.start(options, error) || !realm.add_user("alice", password(0))) {
        std::fprintf(stderr, "realm: %s\n", error.c_str());
        return false;
    }
    nwcalls::KerberosServer server{"REALM1", "servers[1]", {}};
    server.config.realm = realm.realm();
    server.config.kdcs = {{"127.0.0.1", realm.kdc_port()}};
    server.config.kpasswd_server = {"127.0.0.1", realm.kpasswd_port()};
    server.config.principal = "name@REALM";
    auto transport = nwcalls::make_kerberos_transport(server);
    const std::string log = realm.dir() + "/kpasswd.log";
    const Tool kpasswd = [&](const std::string& from, const std::string& to) {
        return run_child({"kpasswd", "alice@" + realm.realm()},
                         {.environment = {"KRB5_CONFIG=" + realm.krb5_conf(), "KRB5CCNAME=MEMORY:bench"},
                          .input = from + "\n" + to + "\n" + to + "\n",
                          .log = log}) == 0;
    };
    return compare(
        "an MIT Kerberos realm", rounds, [&]() -> nwcalls::Transport& { return *transport; },
        "kpasswd (from a pipe)", kpasswd, log);
}

// A realm whose first KDC accepts connections and never answers: the
// library with connect and answer timeouts of 2 s, beside kpasswd given the
// same two KDCs in the same order, TCP first as the library speaks. The
// library must not take longer than kpasswd.
bool bench_silent_first_kdc(int rounds) {
    MitRealm realm;
    std::string error;
    RealmOptions options;
    options.history = 1;
    ListenerProcess silent;
    if (!realm.start(options, error) || !realm.add_user("alice", password(0)) || !silent.start(error)) {
        std::fprintf(stderr, "realm: %s\n", error.c_str());
        return false;
    }
    const std::string first = "127.0.0.1:" + std::to_string(silent.port()),
                      second = "127.0.0.1:" + std::to_string(realm.kdc_port());
    nwcalls::KerberosServer server{"REALM1", "servers[1]", {}};
    server.config.realm = realm.realm();
    server.config.kdcs = {{"127.0.0.1", silent.port()}, {"127.0.0.1", realm.kdc_port()}};
    server.config.kpasswd_server = {"127.0.0.1", realm.kpasswd_port()};
    server.config.principal = "name@REALM";
    server.config.connect_timeout = server.config.answer_timeout = std::chrono::seconds(2);
    // A fresh transport each round: it would ask the second KDC first once
    // the first had not answered.
    std::unique_ptr<nwcalls::Transport> transport;
    const Through fresh = [&]() -> nwcalls::Transport& {
        transport = nwcalls::make_kerberos_transport(server);
        return *transport;
    };
    const std::string conf = realm.dir() + "/two-kdcs.conf", log = realm.dir() + "/kpasswd.log";
    write_text(conf, "[libdefaults]\n default_realm = " + realm.realm() +
                         "\n dns_lookup_kdc = false\n udp_preference_limit = 1\n[realms]\n " + realm.realm() +
                         " = {\n  kdc = " + first + "\n  kdc = " + second +
                         "\n  kpasswd_server = 127.0.0.1:" + std::to_string(realm.kpasswd_port()) + "\n }\n");
    const Tool kpasswd = [&](const std::string& from, const std::string& to) {
        return run_child({"kpasswd", "alice@" + realm.realm()},
                         {.environment = {"KRB5_CONFIG=" + conf, "KRB5CCNAME=MEMORY:bench"},
                          .input = from + "\n" + to + "\n" + to + "\n",
                          .log = log},
                         120) == 0;
    };
    double library = 0, by_tool = 0;
    if (!compare("a realm whose first KDC never answers (timeouts 2 s)", rounds, fresh, "kpasswd (same KDCs)",
                 kpasswd, log, &library, &by_tool))
        return false;
    if (library > by_tool) {
        std::fprintf(stderr, "the library took longer than kpasswd with a silent first KDC\n");
        return false;
    }
    return true;
}

// Active Directory takes a user's own change as one modify that deletes the old value and adds the
// new one. The values are quoted UTF-16LE, whose zero bytes plain LDIF cannot hold, so they go in
// base64, marked by the double colon.
std::string modify_ldif(const std::string& dn, const std::string& from, const std::string& to) {
    std::string old_value, new_value;
    nwcalls::ad::quoted_utf16le(from, old_value);
    nwcalls::ad::quoted_utf16le(to, new_value);
    return "dn: " + dn + "\nchangetype: modify\ndelete: unicodePwd\nunicodePwd:: " + base64(old_value) +
           "\n-\nadd: unicodePwd\nunicodePwd:: " + base64(new_value) + "\n-\n";
}

bool bench_domain(int rounds) {
    if (const std::string why = samba_unavailable(); !why.empty()) {
        std::printf("no Active Directory domain here: %s\n", why.c_str());
        return true;
    }
    std::string error;
    ::TempDir dir;
    // The test run's template when there is one (provisioning takes seconds).
    const bool made = access((template_dir() + "/private/sam.ldb").c_str(), R_OK) == 0;
    if (!made && !provision_template(template_dir(), error)) {
        std::fprintf(stderr, "domain: %s\n", error.c_str());
        return false;
    }
    SambaDomain domain;
    if (!domain.start({{"alice", password(0)}}, error)) {
        std::fprintf(stderr, "domain: %s\n", error.c_str());
        return false;
    }
    nwcalls::Description d;
    const std::string text =
        "[workstation]\nhome = \"FS1\"\nattachments = [{ server = \"FS1\" }]\n\n[[servers]]\nname = \"FS1\"\n\n"
        "[[servers]]\nname = \"AD1\"\nkind = \"active-directory\"\n" +
        domain.toml_fields();
    if (!nwcalls::read_description(text, "bench.toml", d, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    auto transport = nwcalls::make_active_directory_transport(d.active_directory_servers.front(), error);
    const std::string log = dir.file("ldapmodify.log"), dn = std::string("CN=alice,") + kUsersBase;
    const Tool ldapmodify = [&](const std::string& from, const std::string& to) {
        return run_child({"ldapmodify", "-x", "-H", "ldaps://" + domain.address() + "/", "-D",
                          "alice@" + std::string(kDomain), "-w", from},
                         {.environment = {"LDAPTLS_CACERT=" + domain.ca_file()},
                          .input = modify_ldif(dn, from, to),
                          .log = log}) == 0;
    };
    if (!transport) return false;
    return compare(
        "a Samba Active Directory domain", rounds, [&]() -> nwcalls::Transport& { return *transport; },
        "ldapmodify", ldapmodify, log);
}

}   // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    // kpasswd waits some 20 s for each change there: three rounds at most.
    return bench_realm(rounds) && bench_silent_first_kdc(std::min(rounds, 3)) && bench_domain(rounds) ? 0 : 1;
}
