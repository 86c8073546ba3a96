// A directory server's table, read by the description reader like every
// other server's, with the same one-line errors ("servers[2].uri: ...").
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "description.h"
#include "temp_dir.h"

namespace {

using nwcalls::Description;
using nwcalls::LdapConfig;

// FS1 embedded and home; FS2 the directory server of the given fields,
// attached or not.
std::string document(const std::string& fields, bool attached = true) {
    // Without the attachment FS2's table is still written, so a test can show that it is checked
    // all the same. The first literal is wrapped in std::string because two C strings cannot be
    // joined with +.
    return std::string("[workstation]\nhome = \"FS1\"\nlogin = \"GUEST\"\nattachments = [{ server = \"FS1\" }") +
           (attached ? ", { server = \"FS2\" }" : "") +
           "]\n\n[[servers]]\nname = \"FS1\"\n\n[[servers]]\nname = \"FS2\"\nkind = \"directory\"\n" + fields;
}

// Holds the two required fields and ends in a newline, so that a case can append further keys. A
// case about uri or user_base writes out its own table instead, since TOML does not allow a key to
// appear twice.
const std::string minimal = "uri = \"ldap://127.0.0.1:3890/\"\nuser_base = \"ou=people,dc=fs1,dc=test\"\n";

TEST(DirectoryDescription, FullTableIsRead) {
    TempDir dir;
    const std::string ca = dir.path() + "/ca.pem";
    // The file has to exist, because a ca_file that cannot be read is refused; its content does
    // not matter to the reader. The unnamed stream is closed at the end of this statement, so the
    // text is on disk before the table is read.
    std::ofstream(ca) << "not checked here\n";
    Description d;
    std::string error;
    ASSERT_TRUE(nwcalls::read_description(
        document("uri = \"ldap://fs1.example:389/\"\nstart_tls = true\nca_file = \"" + ca +
                 "\"\nuser_base = \"ou=people,dc=fs1,dc=test\"\nuser_attribute = \"cn\"\n"
                 "server_base = \"ou=servers,dc=fs1,dc=test\"\nconnect_timeout = 2\nanswer_timeout = 0.5\n"),
        "net.toml", d, error))
        << error;
    ASSERT_EQ(d.ldap_servers.size(), 1u);
    const LdapConfig& c = d.ldap_servers[0].config;
    EXPECT_EQ(d.ldap_servers[0].name, "FS2");
    // The table's place, counted from one, is kept with the config; it is the same prefix that the
    // error messages use.
    EXPECT_EQ(d.ldap_servers[0].where, "servers[2]");
    EXPECT_EQ(c.uri, "ldap://fs1.example:389/");
    EXPECT_TRUE(c.start_tls);
    EXPECT_EQ(c.ca_file, ca);
    EXPECT_EQ(c.user_base, "ou=people,dc=fs1,dc=test");
    EXPECT_EQ(c.user_attribute, "cn");
    EXPECT_EQ(c.server_base, "ou=servers,dc=fs1,dc=test");
    EXPECT_EQ(c.connect_timeout.count(), 2000);
    EXPECT_EQ(c.answer_timeout.count(), 500);
}

TEST(DirectoryDescription, DefaultsOfAMinimalTable) {
    Description d;
    std::string error;
    ASSERT_TRUE(nwcalls::read_description(document(minimal), "net.toml", d, error)) << error;
    // at() throws if the table was not stored, where plain indexing would read past the end of an
    // empty vector.
    const LdapConfig& c = d.ldap_servers.at(0).config;
    EXPECT_FALSE(c.start_tls);
    EXPECT_EQ(c.user_attribute, "uid");
    EXPECT_TRUE(c.server_base.empty());
    EXPECT_TRUE(c.ca_file.empty());
    // The defaults in milliseconds: 3 seconds to connect and 5 for an answer.
    EXPECT_EQ(c.connect_timeout.count(), 3000);
    EXPECT_EQ(c.answer_timeout.count(), 5000);
}

TEST(DirectoryDescription, AcceptedAddressesAndNames) {
    // These forms are easy to refuse by mistake: a uri with no port or final slash, an IPv6
    // address in brackets, a numeric attribute type, spaces around the equals sign, a value in #
    // hex form, and two attributes joined by + in one component. Four backslashes here are two in
    // TOML and one in the name, so the reader sees a\,b, where the comma belongs to the value.
    const std::string accepted[] = {
        "uri = \"ldap://h/\"\nuser_base = \"ou=p,dc=x\"\n",
        "uri = \"ldaps://fs3.example.com\"\nuser_base = \"ou=staff,dc=fs3,dc=example,dc=com\"\n",
        "uri = \"ldap://[::1]:389/\"\nuser_base = \"cn=a\\\\,b+uid=c,o=x\"\n",
        "uri = \"ldap://h:636/\"\nuser_base = \"2.5.4.3=x, o = y\"\nserver_base = \"cn=#04024869\"\n",
    };
    for (const std::string& fields : accepted) {
        Description d;
        std::string error;
        EXPECT_TRUE(nwcalls::read_description(document(fields), "net.toml", d, error)) << error << "\n" << fields;
    }
}

// Every table is checked, whether the server is attached or not, and the
// error names the file, the table and the field as for any other server.
TEST(DirectoryDescription, BadTablesNameTheField) {
    // The field text is the start of what must follow "servers[2]." in the message. "uri: missing"
    // fixes the wording as well, while a bare "uri:" only says which field is blamed.
    struct Case {
        std::string fields, field;
    };
    // Some cases sit just beside a valid table. Port 0 and a DN after the uri's slash are refused,
    // and start_tls is refused with ldaps, which is already TLS. The user_base with the trailing
    // backslashes reaches the reader as ou=a\, an escape with nothing behind it. The ca_file "/"
    // exists but is a directory. A misspelt starttls must be an error, because ignoring it would
    // leave the link without TLS unnoticed.
    const Case cases[] = {
        {"user_base = \"ou=people,dc=x\"\n", "uri: missing"},
        {"uri = 7\nuser_base = \"ou=people,dc=x\"\n", "uri: must be a string"},
        {"uri = \"http://x/\"\nuser_base = \"ou=people,dc=x\"\n", "uri:"},
        {"uri = \"ldapi:///\"\nuser_base = \"ou=people,dc=x\"\n", "uri:"},
        {"uri = \"not a uri\"\nuser_base = \"ou=people,dc=x\"\n", "uri:"},
        {"uri = \"ldap://h:0/\"\nuser_base = \"ou=people,dc=x\"\n", "uri:"},
        {"uri = \"ldap://h/o=x\"\nuser_base = \"ou=people,dc=x\"\n", "uri:"},
        {"uri = \"ldap://h/\"\n", "user_base: missing"},
        {"uri = \"ldap://h/\"\nuser_base = \"\"\n", "user_base:"},
        {"uri = \"ldap://h/\"\nuser_base = \"no dn here\"\n", "user_base:"},
        {"uri = \"ldap://h/\"\nuser_base = \"ou=a,\"\n", "user_base:"},
        {"uri = \"ldap://h/\"\nuser_base = \"ou=a\\\\\"\n", "user_base:"},
        {minimal + "start_tls = \"yes\"\n", "start_tls: must be true or false"},
        {"uri = \"ldaps://h/\"\nuser_base = \"ou=p,dc=x\"\nstart_tls = true\n", "start_tls:"},
        {minimal + "user_attribute = \"uid)(x\"\n", "user_attribute:"},
        {minimal + "user_attribute = \"\"\n", "user_attribute:"},
        {minimal + "server_base = \"=,=\"\n", "server_base:"},
        {minimal + "ca_file = 1\n", "ca_file: must be a string"},
        {minimal + "ca_file = \"/nonexistent/ca.pem\"\n", "ca_file: cannot be read"},
        {minimal + "ca_file = \"/\"\n", "ca_file: cannot be read"},
        {minimal + "connect_timeout = 0\n", "connect_timeout:"},
        {minimal + "connect_timeout = 3600\n", "connect_timeout:"},
        {minimal + "answer_timeout = \"5\"\n", "answer_timeout:"},
        {minimal + "answer_timeout = -1.0\n", "answer_timeout:"},
        {minimal + "starttls = true\n", "starttls: unknown key"},
        {minimal + "bindery = [\"FS1\"]\n", "bindery: unknown key"},
    };
    for (const Case& c : cases) {
        // Each table is read twice, with FS2 attached and not, and both must give the same error;
        // a reader that checked only attached servers would accept the second.
        for (bool attached : {true, false}) {
            Description d;
            std::string error;
            EXPECT_FALSE(nwcalls::read_description(document(c.fields, attached), "net.toml", d, error))
                << "accepted:\n"
                << c.fields;
            // Position 0 means that the message begins with this text; finding it further on, or
            // not at all, fails.
            EXPECT_EQ(error.find("net.toml: servers[2]." + c.field), 0u) << "error \"" << error << "\" for:\n"
                                                                         << c.fields;
        }
    }
}

}   // namespace
