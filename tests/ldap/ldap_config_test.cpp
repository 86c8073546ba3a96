// Reading a directory server's table of the workstation's description.
#include <gtest/gtest.h>

#include "ldap_config.h"

namespace {

using namespace nwcalls::ldap;

// Checks how a server's TOML table becomes a DirectoryConfig: a full table is read field by field,
// a minimal one gets defaults, and a bad one is refused with an error naming the field at fault.
// Each case passes its text through parse and hands the table to read_directory_config. Text that
// is not TOML throws in parse, so a typing slip in a case cannot pass for a refusal by the reader.
toml::table parse(const std::string& text) {
    return toml::parse(text);
}

// The two required keys and nothing else. The closing line break lets a case append a further key
// directly.
const std::string minimal = "uri = \"ldap://127.0.0.1:3890/\"\nuser_base = \"ou=people,dc=fs1,dc=test\"\n";

TEST(LdapConfig, FullTableIsRead) {
    const toml::table t = parse(
        "kind = \"directory\"\nname = \"FS1\"\nuri = \"ldap://fs1.example:389/\"\nstart_tls = true\n"
        "ca_file = \"/etc/ca.pem\"\nuser_base = \"ou=people,dc=fs1,dc=test\"\nuser_attribute = \"cn\"\n"
        "server_base = \"ou=servers,dc=fs1,dc=test\"\nconnect_timeout = 2\nanswer_timeout = 0.5\n");
    DirectoryConfig c;
    std::string error;
    ASSERT_TRUE(read_directory_config(t, c, error)) << error;
    EXPECT_EQ("ldap://fs1.example:389/", c.uri);
    EXPECT_TRUE(c.start_tls);
    EXPECT_EQ("/etc/ca.pem", c.ca_file);
    EXPECT_EQ("ou=people,dc=fs1,dc=test", c.user_base);
    EXPECT_EQ("cn", c.user_attribute);
    EXPECT_EQ("ou=servers,dc=fs1,dc=test", c.server_base);
    // Timeouts are written in seconds, fractions allowed, and kept in milliseconds: 2 becomes 2000
    // and 0.5 becomes 500.
    EXPECT_EQ(2000, c.connect_timeout.count());
    EXPECT_EQ(500, c.answer_timeout.count());
}

TEST(LdapConfig, DefaultsOfAMinimalTable) {
    DirectoryConfig c;
    std::string error;
    ASSERT_TRUE(read_directory_config(parse(minimal), c, error)) << error;
    EXPECT_FALSE(c.start_tls);
    EXPECT_EQ("uid", c.user_attribute);
    EXPECT_TRUE(c.server_base.empty());
    // Only the sign is checked, so the default timeouts can be tuned without touching this test.
    EXPECT_GT(c.connect_timeout.count(), 0);
    EXPECT_GT(c.answer_timeout.count(), 0);
}

TEST(LdapConfig, BadTablesNameTheField) {
    struct Case {
        std::string text, field;
    };
    // Each row has one fault, so the field named in the error is unambiguous. Rows about uri and
    // user_base spell out their table, because TOML refuses a key given twice and minimal already
    // holds both. The ldaps row joins two settings that are valid apart, and the last row shows
    // that an unknown key is an error, so a misspelled start_tls is not silently ignored.
    const Case cases[] = {
        {"user_base = \"ou=people,dc=x\"\n", "uri"},
        {"uri = 7\nuser_base = \"ou=people,dc=x\"\n", "uri"},
        {"uri = \"http://x/\"\nuser_base = \"ou=people,dc=x\"\n", "uri"},
        {"uri = \"ldapi:///\"\nuser_base = \"ou=people,dc=x\"\n", "uri"},
        {"uri = \"not a uri\"\nuser_base = \"ou=people,dc=x\"\n", "uri"},
        {"uri = \"ldap://h/\"\n", "user_base"},
        {"uri = \"ldap://h/\"\nuser_base = \"\"\n", "user_base"},
        {"uri = \"ldap://h/\"\nuser_base = \"no dn here\"\n", "user_base"},
        {minimal + "start_tls = \"yes\"\n", "start_tls"},
        {"uri = \"ldaps://h/\"\nuser_base = \"ou=p,dc=x\"\nstart_tls = true\n", "start_tls"},
        {minimal + "user_attribute = \"uid)(x\"\n", "user_attribute"},
        {minimal + "user_attribute = \"\"\n", "user_attribute"},
        {minimal + "server_base = \"=,=\"\n", "server_base"},
        {minimal + "ca_file = 1\n", "ca_file"},
        {minimal + "connect_timeout = 0\n", "connect_timeout"},
        {minimal + "connect_timeout = 3600\n", "connect_timeout"},
        {minimal + "answer_timeout = \"5\"\n", "answer_timeout"},
        {minimal + "answer_timeout = -1.0\n", "answer_timeout"},
        {minimal + "starttls = true\n", "starttls"},
    };
    for (const auto& c : cases) {
        DirectoryConfig config;
        std::string error;
        EXPECT_FALSE(read_directory_config(parse(c.text), config, error)) << "accepted:\n" << c.text;
        // The name is looked for with its quotes, so a longer word that merely contains "uri" does
        // not count.
        EXPECT_NE(std::string::npos, error.find("\"" + c.field + "\"")) << "error \"" << error << "\" for:\n"
                                                                        << c.text;
    }
}

}   // namespace
