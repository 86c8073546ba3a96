// One password change on eight directory servers, through the client
// library, beside the floor (bind and password modify, one server after
// the other, on connections already open, with nothing checked after) and
// by hand with eight runs of ldappasswd, side by side in the same run on
// the same slapd instances. Also what the library's check of each success
// costs (a fresh connection and a bind with the new password). Prints the
// median of several rounds and the ratios. Usage: ldap_change_bench [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <ldap.h>

#include "child_process.h"
#include "ldap_probe.h"
#include "ldap_transport.h"
#include "slapd_fixture.h"

namespace {

using namespace kelvora_test;
using Clock = std::chrono::steady_clock;

constexpr int server_count = 8;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<std::unique_ptr<nwcalls::Transport>> attach_all(
    const std::vector<std::unique_ptr<SlapdServer>>& servers) {
    std::vector<std::unique_ptr<nwcalls::Transport>> transports;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        const std::string name = "FS" + std::to_string(i + 1);
        toml::table table =
            toml::parse("kind = \"directory\"\nname = \"" + name + "\"\n" + servers[i]->toml_fields());
        std::string error;
        nwcalls::LdapServer server;
        if (!nwcalls::read_ldap_server(table, "servers[" + std::to_string(i + 1) + "]", server, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            transports.push_back(nullptr);
            continue;
        }
        transports.push_back(nwcalls::make_ldap_transport(server, error));
    }
    return transports;
}

// Changes the password on every server through the library; false when
// any server did not answer 0.
bool change_by_library(std::vector<std::unique_ptr<nwcalls::Transport>>& transports, const char* from,
                       const char* to) {
    bool all = true;
    for (auto& t : transports)
        all = t && t->change_password("ALICE", OT_USER, from, to) == 0 && all;
    return all;
}

// The floor: what any client must do on open connections, bind as the
// user and send the password modify request, server after server.
struct Floor {
    std::vector<LDAP*> links;
    explicit Floor(const std::vector<std::unique_ptr<SlapdServer>>& servers) {
        const int version = LDAP_VERSION3;
        for (const auto& s : servers) {
            LDAP* ld = nullptr;
            if (ldap_initialize(&ld, s->uri().c_str()) != LDAP_SUCCESS) continue;
            ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
            if (ldap_connect(ld) == LDAP_SUCCESS) links.push_back(ld);
        }
    }
    ~Floor() {
        for (LDAP* ld : links)
            ldap_unbind_ext_s(ld, nullptr, nullptr);
    }
    bool change(const std::vector<std::unique_ptr<SlapdServer>>& servers, const char* from, const char* to) {
        if (links.size() != servers.size()) return false;
        bool all = true;
        for (std::size_t i = 0; i < links.size(); ++i) {
            berval old_value{std::strlen(from), const_cast<char*>(from)};
            berval new_value{std::strlen(to), const_cast<char*>(to)};
            const std::string dn = servers[i]->user_dn("alice");
            berval generated{0, nullptr};
            all = ldap_sasl_bind_s(links[i], dn.c_str(), LDAP_SASL_SIMPLE, &old_value, nullptr, nullptr,
                                   nullptr) == LDAP_SUCCESS &&
                  ldap_passwd_s(links[i], nullptr, &old_value, &new_value, &generated, nullptr, nullptr) ==
                      LDAP_SUCCESS &&
                  all;
            ber_memfree(generated.bv_val);
        }
        return all;
    }
};

// The library's check of a success alone: a fresh connection to each
// server and a bind with the (current) password.
bool verify_all(const std::vector<std::unique_ptr<SlapdServer>>& servers, const char* password) {
    bool all = true;
    for (const auto& s : servers) {
        nwcalls::LdapConfig config;
        config.uri = s->uri();
        config.user_base = s->people_base();
        nwcalls::ldap::Session fresh;
        all =
            nwcalls::ldap::verify(fresh, config, s->user_dn("alice"), "", password) == nwcalls::Outcome::Changed &&
            all;
    }
    return all;
}

bool change_by_hand(const std::vector<std::unique_ptr<SlapdServer>>& servers, const std::string& log,
                    const char* from, const char* to) {
    bool all = true;
    for (const auto& s : servers) {
        all = run_child({"ldappasswd", "-x", "-H", s->uri(), "-D", s->user_dn("alice"), "-w", from, "-a", from,
                         "-s", to},
                        {.log = log}) == 0 &&
              all;
    }
    return all;
}

}   // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::vector<std::unique_ptr<SlapdServer>> servers;
    for (int i = 0; i < server_count; ++i) {
        SlapdOptions o;
        o.suffix = "dc=fs" + std::to_string(i + 1) + ",dc=test";
        o.users = {{"alice", "ALICE1", true}};
        servers.push_back(std::make_unique<SlapdServer>());
        std::string error;
        if (!servers.back()->start(o, error)) {
            std::fprintf(stderr, "slapd %d: %s\n", i + 1, error.c_str());
            return 1;
        }
    }
    TempDir dir;
    const std::string log = dir.path() + "/ldappasswd.log";

    Floor floor(servers);
    std::vector<double> library, library_with_connect, floors, checks, by_hand;
    for (int round = 0; round < rounds; ++round) {
        // As the program does it: the connections are opened at start-up,
        // then one action changes every server.
        auto start = Clock::now();
        auto transports = attach_all(servers);
        const double connect = ms_since(start);
        start = Clock::now();
        if (!change_by_library(transports, "ALICE1", "Bench.Two2")) {
            std::fprintf(stderr, "a change through the library failed\n");
            return 1;
        }
        library.push_back(ms_since(start));
        library_with_connect.push_back(connect + library.back());
        start = Clock::now();
        if (!verify_all(servers, "Bench.Two2")) {
            std::fprintf(stderr, "a check of the new password failed\n");
            return 1;
        }
        checks.push_back(ms_since(start));
        start = Clock::now();
        if (!floor.change(servers, "Bench.Two2", "Bench.Three3")) {
            std::fprintf(stderr, "a change at the floor failed\n");
            return 1;
        }
        floors.push_back(ms_since(start));
        start = Clock::now();
        if (!change_by_hand(servers, log, "Bench.Three3", "ALICE1")) {
            std::fprintf(stderr, "an ldappasswd run failed\n");
            return 1;
        }
        by_hand.push_back(ms_since(start));
    }
    const double lib = median(library), lib_all = median(library_with_connect), hand = median(by_hand);
    const double low = median(floors), check = median(checks);
    std::printf("password change on %d directory servers, median of %d rounds\n", server_count, rounds);
    std::printf("  floor: bind + modify, open links  %8.2f ms\n", low);
    std::printf("  library, connections open         %8.2f ms  (%.2f x the floor, at most 2)\n", lib, lib / low);
    std::printf("  the check of each success alone    %7.2f ms  (%.3f ms a server)\n", check,
                check / server_count);
    std::printf("  library, connect + change         %8.2f ms\n", lib_all);
    std::printf("  %d x ldappasswd                    %8.2f ms\n", server_count, hand);
    std::printf("  ratio ldappasswd / library        %8.1f (at least 5; with connect %.1f)\n", hand / lib,
                hand / lib_all);
    return lib <= 2 * low && hand >= 5 * lib ? 0 : 2;
}
