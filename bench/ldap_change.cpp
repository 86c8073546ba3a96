// One password change on eight directory servers, through the client
// library and by hand with eight runs of ldappasswd, side by side in the
// same run on the same slapd instances. Prints the median of several rounds
// and the ratio. Usage: ldap_change_bench [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "directory.h"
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
        nwcalls::DirectoryServer server;
        if (!nwcalls::read_directory_server(table, "servers[" + std::to_string(i + 1) + "]", server, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            transports.push_back(nullptr);
            continue;
        }
        transports.push_back(nwcalls::make_directory_transport(server, error));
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

bool change_by_hand(const std::vector<std::unique_ptr<SlapdServer>>& servers, const std::string& log,
                    const char* from, const char* to) {
    bool all = true;
    for (const auto& s : servers) {
        all = run_program({"ldappasswd", "-x", "-H", s->uri(), "-D", s->user_dn("alice"), "-w", from, "-a", from,
                           "-s", to},
                          log) == 0 &&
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

    std::vector<double> library, library_with_connect, by_hand;
    for (int round = 0; round < rounds; ++round) {
        // As the program does it: the connections are opened at start-up,
        // then one action changes every server.
        auto start = Clock::now();
        auto transports = attach_all(servers);
        const double connect = ms_since(start);
        start = Clock::now();
        if (!change_by_library(transports, "ALICE1", "BENCH2")) {
            std::fprintf(stderr, "a change through the library failed\n");
            return 1;
        }
        library.push_back(ms_since(start));
        library_with_connect.push_back(connect + library.back());
        start = Clock::now();
        if (!change_by_hand(servers, log, "BENCH2", "ALICE1")) {
            std::fprintf(stderr, "an ldappasswd run failed\n");
            return 1;
        }
        by_hand.push_back(ms_since(start));
    }
    const double lib = median(library), lib_all = median(library_with_connect), hand = median(by_hand);
    std::printf("password change on %d directory servers, median of %d rounds\n", server_count, rounds);
    std::printf("  library, connections open   %8.2f ms\n", lib);
    std::printf("  library, connect + change   %8.2f ms\n", lib_all);
    std::printf("  %d x ldappasswd              %8.2f ms\n", server_count, hand);
    std::printf("  ratio ldappasswd / library  %8.1f (with connect %.1f)\n", hand / lib, hand / lib_all);
    return 0;
}
