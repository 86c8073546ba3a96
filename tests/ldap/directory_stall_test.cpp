// Servers that stall part-way: in the TLS handshake, after accepting
// StartTLS, in the middle of an answer, or with an answer too large to hold.
// Each must end within the timeouts with a dropped connection, and a session
// that failed must be opened afresh on the next call.
#include <gtest/gtest.h>

#include <string>

#include "directory_test_support.h"

namespace kelvora_test {
namespace {

// An LDAP message: SEQUENCE { INTEGER id, op } with op's bytes given whole.
std::string message(int id, const std::string& op) {
    std::string inner = std::string("\x02\x01", 2) + static_cast<char>(id) + op;
    return std::string("\x30", 1) + static_cast<char>(inner.size()) + inner;
}

// An LDAPResult of the given [APPLICATION n] tag: code, no DN, no text.
std::string result_op(unsigned char tag, unsigned char code) {
    return std::string(1, static_cast<char>(tag)) + std::string("\x07\x0a\x01", 3) + static_cast<char>(code) +
           std::string("\x04\x00\x04\x00", 4);
}

std::string start_tls_accepted(int id) {
    return message(id, result_op(0x78, 0));
}

std::string bind_answer_cut_short(int id) {
    return message(id, result_op(0x61, 0)).substr(0, 4);
}

// A refused bind whose diagnostic text makes the message 1.5 MiB, with
// four-byte lengths throughout.
std::string bind_refused_at_length(int id) {
    auto length = [](std::size_t n) {
        std::string bytes("\x84", 1);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((n >> shift) & 0xff);
        return bytes;
    };
    const std::string text(1536 * 1024, 'x');
    const std::string result = std::string("\x0a\x01\x31\x04\x00\x04", 6) + length(text.size()) + text;
    const std::string op = std::string("\x61", 1) + length(result.size()) + result;
    const std::string inner = std::string("\x02\x01", 2) + static_cast<char>(id) + op;
    return std::string("\x30", 1) + length(inner.size()) + inner;
}

TEST(DirectoryStall, EveryStallEndsInADroppedConnection) {
    struct Case {
        const char* what;
        const char* scheme;
        bool start_tls;
        SilentListener::Reply reply;   // empty: never a byte
        bool in_use;                   // whether the connect at start-up succeeds
    };
    const Case cases[] = {
        {"ldaps server silent in the handshake", "ldaps", false, {}, false},
        {"StartTLS accepted, then silence", "ldap", true, start_tls_accepted, false},
        {"bind answer cut off after 4 bytes", "ldap", false, bind_answer_cut_short, true},
        {"bind answer over 1 MiB", "ldap", false, bind_refused_at_length, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SilentListener listener(c.reply ? c.reply : [](int) { return std::string(); });
        std::string error;
        ASSERT_TRUE(listener.start(error)) << error;
        const std::string fields = std::string("uri = \"") + c.scheme +
                                   "://127.0.0.1:" + std::to_string(listener.port()) +
                                   "/\"\nstart_tls = " + (c.start_tls ? "true" : "false") +
                                   "\nuser_base = \"ou=people,dc=fs1,dc=test\"\n" + quick;
        auto transport = directory_transport("FS1", fields);
        ASSERT_TRUE(transport);
        EXPECT_EQ(transport->in_use(), c.in_use);
        EXPECT_EQ(hex(transport->change_password("ALICE", OT_USER, "ALICE1", "GOODPASS")), hex(NWE_CONN_DROPPED));
        if (!c.in_use) continue;
        // The failed session was closed: the next change connects again.
        EXPECT_EQ(hex(transport->change_password("ALICE", OT_USER, "ALICE1", "GOODPASS")), hex(NWE_CONN_DROPPED));
        EXPECT_EQ(listener.connections(), 2u);
    }
}

}   // namespace
}   // namespace kelvora_test
