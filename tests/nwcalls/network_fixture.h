// Shared pieces of the client library's tests: a temporary folder holding
// the description and the state directory, descriptions written with
// placeholders for password hashes, and a fresh requester for every test.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "hash.h"
#include "nwcalls.h"
#include "nwcalls_trace.h"
#include "requester.h"
#include "temp_dir.h"

namespace nwtest {

// The yescrypt hash of password, made once per test program.
inline const std::string& hash_of(const std::string& password) {
    static std::map<std::string, std::string> made;
    auto it = made.find(password);
    if (it == made.end()) it = made.emplace(password, nwcalls::make_hash(password).value_or("")).first;
    return it->second;
}

// Replaces every "@PASSWORD@" in text with that password's hash.
inline std::string with_hashes(std::string text) {
    for (std::size_t open = text.find('@'); open != std::string::npos; open = text.find('@', open)) {
        std::size_t close = text.find('@', open + 1);
        if (close == std::string::npos) break;
        std::string hash = hash_of(text.substr(open + 1, close - open - 1));
        text.replace(open, close - open + 1, hash);
        open += hash.size();
    }
    return text;
}

inline unsigned mode_of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// A home server FS1 with the user GUEST (password "DEMO"), attached alone.
inline const char* const kOneServer = R"(
[workstation]
home = "FS1"
login = "GUEST"
attachments = [{ server = "FS1" }]

[[servers]]
name = "FS1"
bindery = ["FS1"]
users = [{ name = "GUEST", hash = "@DEMO@" }]
)";

class NetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_temp.path().empty()) << "no temporary folder";
        m_dir = m_temp.path();
        m_config = m_dir + "/network.toml";
        ::setenv("NWCALLS_CONFIG", m_config.c_str(), 1);
        ::setenv("XDG_STATE_HOME", (m_dir + "/state").c_str(), 1);
        // No description of the user's or the machine's is found instead
        // of the demo network.
        ::setenv("XDG_CONFIG_HOME", (m_dir + "/config").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (m_dir + "/xdg").c_str(), 1);
        nwcalls::requester().reset();
        nwcalls::trace_enable(false);
    }

    void TearDown() override {
        nwcalls::requester().reset();
        nwcalls::trace_enable(false);
        ::unsetenv("NWCALLS_CONFIG");
        ::unsetenv("XDG_STATE_HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_CONFIG_DIRS");
    }

    // Writes the description (placeholders replaced) to the config path.
    void write_description(const std::string& text) {
        std::ofstream out(m_config, std::ios::binary | std::ios::trunc);
        out << with_hashes(text);
    }

    // Writes the description and starts the requester on it.
    NWCCODE start(const std::string& text) {
        write_description(text);
        return NWCALLSINIT(nullptr, nullptr);
    }

    NWCONN_HANDLE handle_of(const char* server) {
        NWCONN_HANDLE handle = 0;
        return NWGETCONNECTIONHANDLE(server, 0, &handle, nullptr) == NWE_OK ? handle : 0;
    }

    NWCCODE change(const char* server, const char* user, const char* old_password, const char* new_password) {
        NWCONN_HANDLE handle = handle_of(server);
        return NWCHANGEOBJECTPASSWORD(handle, user, OT_USER, old_password, new_password);
    }

    TempDir m_temp;   // removed with all it holds when the test ends
    std::string m_dir;
    std::string m_config;
};

}   // namespace nwtest
