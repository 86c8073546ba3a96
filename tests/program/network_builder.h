// Network descriptions for the program's scenario tests, built from a few
// plain structs and written out as the client library reads them.
#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "program_runner.h"

// Plain structs describe a network, and NetworkSpec turns them into TOML text in which passwords
// appear as hashes. A test usually starts from SimpleNetwork, alters single fields, then calls
// write, which stores the text in the test's directory and returns RunOptions pointing at it.
// Changes made to the structs after write do not reach the file.
struct UserSpec {
    std::string name = "GUEST";
    std::string password = "SECRET";   // stored as its hash
    int min_length = 0;
    bool unique = false;
    int history = 0;
    bool may_change = true;
};

struct ServerSpec {
    std::string name;
    std::vector<std::string> bindery;   // only read on the home server
    std::vector<UserSpec> users{UserSpec{}};
    bool locked = false;
    // When unset, no answer key is written at all, which differs from an answer of 0.
    std::optional<int> answer;
};

struct AttachmentSpec {
    // Must stay the first member: SimpleNetwork builds an attachment from the name alone.
    std::string server;
    bool in_use = true;
    bool drops_after_start = false;
};

struct NetworkSpec {
    std::string home;
    std::string login = "GUEST";
    std::vector<AttachmentSpec> attachments;
    std::vector<ServerSpec> servers;

    // The order of output matters, because in TOML a key belongs to the latest header above it. A
    // server's own keys, answer included, must therefore come before its first [[servers.users]],
    // which in turn attaches to the latest [[servers]].
    std::string toml() const {
        std::ostringstream out;
        out << "[workstation]\nhome = " << quoted(home) << "\n";
        if (!login.empty()) out << "login = " << quoted(login) << "\n";   // none: nobody is logged in
        out << "attachments = [\n";
        for (const AttachmentSpec& a : attachments)
            out << "  { server = " << quoted(a.server) << ", in_use = " << flag(a.in_use)
                << ", drops_after_start = " << flag(a.drops_after_start) << " },\n";
        out << "]\n";
        for (const ServerSpec& s : servers) {
            out << "\n[[servers]]\nname = " << quoted(s.name) << "\nbindery = [";
            for (size_t i = 0; i < s.bindery.size(); ++i)
                out << (i ? ", " : "") << quoted(s.bindery[i]);
            out << "]\nbindery_locked = " << flag(s.locked) << "\n";
            if (s.answer) out << "answer = " << *s.answer << "\n";
            for (const UserSpec& u : s.users)
                out << "\n[[servers.users]]\nname = " << quoted(u.name)
                    << "\nhash = " << quoted(HashPassword(u.password)) << "\nmin_length = " << u.min_length
                    << "\nunique = " << flag(u.unique) << "\nhistory = " << u.history
                    << "\nmay_change = " << flag(u.may_change) << "\n";
        }
        return out.str();
    }

    // Writes the description into dir and points the options at it.
    RunOptions write(const TempDir& dir, const std::string& file = "network.toml") const {
        dir.write(file, toml());
        RunOptions o;
        o.config_path = dir.file(file);
        o.state_dir = dir.file("state");
        return o;
    }

private:
    static std::string flag(bool b) { return b ? "true" : "false"; }
    static std::string quoted(const std::string& s) {
        std::string q = "\"";
        // Read as unsigned so that bytes from 0x80 up pass through unchanged; as negative chars
        // they would fall below 0x20 and be escaped.
        for (unsigned char c : s) {
            if (c == '"' || c == '\\') {
                q += '\\';
                q += static_cast<char>(c);
            } else if (c < 0x20 || c == 0x7F) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04X", c);
                q += buffer;
            } else {
                q += static_cast<char>(c);
            }
        }
        return q + "\"";
    }
};

// A home server listing the given servers, each described and attached.
inline NetworkSpec SimpleNetwork(const std::vector<std::string>& names) {
    NetworkSpec n;
    // The list must not be empty: front() is undefined on an empty vector. The first name becomes
    // the home server.
    n.home = names.front();
    for (const std::string& name : names) {
        n.attachments.push_back({name});
        ServerSpec s;
        s.name = name;
        n.servers.push_back(s);
    }
    n.servers.front().bindery = names;
    return n;
}
