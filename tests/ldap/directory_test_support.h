// Shared pieces of the directory transport's tests: the three file servers
// of the workstation, each a slapd instance with its own password policy,
// and the stand-ins for servers that misbehave.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "child_process.h"
#include "hex_code.h"
#include "ldap_transport.h"
#include "listeners.h"
#include "loopback.h"
#include "slapd_fixture.h"

namespace kelvora_test {

// FS1: minimum length 4, lists the servers; FS2: minimum length 8;
// FS3: minimum length 4 and a history of 3. Each has ALICE (ALICE1), who may
// change her password, and CAROL (CAROL1), who may not.
inline SlapdOptions file_server_options(int index) {
    SlapdOptions o;
    o.suffix = "dc=fs" + std::to_string(index) + ",dc=test";
    o.min_length = index == 2 ? 8 : 4;
    o.history = index == 3 ? 3 : 0;
    o.users = {{"alice", "ALICE1", true}, {"carol", "CAROL1", false}};
    if (index == 1) o.servers = {"FS1", "FS2", "FS3"};
    return o;
}

// A directory transport built the way the description reader builds one.
inline std::unique_ptr<nwcalls::Transport> directory_transport(const std::string& name,
                                                               const std::string& fields) {
    const std::string text = "kind = \"directory\"\nname = \"" + name + "\"\n" + fields;
    toml::table table;
    try {
        table = toml::parse(text);
    } catch (const toml::parse_error& e) {
        ADD_FAILURE() << "bad TOML in the test: " << e.description() << "\n" << text;
        return nullptr;
    }
    std::string error;
    nwcalls::LdapServer server;
    if (!nwcalls::read_ldap_server(table, "servers[1]", server, error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    auto transport = nwcalls::make_ldap_transport(server, error);
    EXPECT_TRUE(transport) << error;
    return transport;
}

// Short timeouts so that the failure cases end quickly.
inline const std::string quick = "connect_timeout = 1\nanswer_timeout = 1\n";

class ThreeServers : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            std::string error;
            ASSERT_TRUE(m_servers[i].start(file_server_options(i + 1), error)) << error;
        }
    }

    SlapdServer& server(int index) { return m_servers[index - 1]; }
    std::string name(int index) const { return "FS" + std::to_string(index); }
    std::unique_ptr<nwcalls::Transport> transport(int index) {
        return directory_transport(name(index), server(index).toml_fields(quick));
    }

    std::array<SlapdServer, 3> m_servers;
};

}   // namespace kelvora_test
