// Kerberos realms' and Active Directory domains' tables, read by the one
// description reader with its one-line errors ("servers[2].kdc: ...").
#include <gtest/gtest.h>

#include "description.h"
#include "kerberos_config.h"
#include "kerberos_exchange.h"

namespace {

using nwcalls::Description;

// FS1 embedded and home; FS2 of the kind and fields given.
std::string document(const std::string& kind, const std::string& fields) {
    return "[workstation]\nhome = \"FS1\"\nlogin = \"GUEST\"\nattachments = [{ server = \"FS1\" }, { server = "
           "\"FS2\" }]\n\n[[servers]]\nname = \"FS1\"\n\n[[servers]]\nname = \"FS2\"\nkind = \"" +
           kind + "\"\n" + fields;
}

TEST(RealmDescription, KerberosTableAndItsDefaults) {
    Description d;
    std::string error;
    ASSERT_TRUE(nwcalls::read_description(
        document("kerberos",
                 "realm = \"CORP.EXAMPLE\"\nkdc = [\"kdc1.corp.example\", \"10.0.0.2:1088\"]\n"
                 "principal = \"name/staff@REALM\"\nconnect_timeout = 2\nanswer_timeout = 0.5\n"),
        "net.toml", d, error))
        << error;
    ASSERT_EQ(1u, d.kerberos_servers.size());
    const nwcalls::krb::KerberosConfig& c = d.kerberos_servers[0].config;
    EXPECT_EQ("CORP.EXAMPLE", c.realm);
    ASSERT_EQ(2u, c.kdcs.size());
    EXPECT_EQ("kdc1.corp.example:88", c.kdcs[0].text());
    EXPECT_EQ("10.0.0.2:1088", c.kdcs[1].text());
    EXPECT_EQ("kdc1.corp.example:464", c.kpasswd_server.text()) << "the first KDC's host, port 464";
    EXPECT_EQ(2000, c.connect_timeout.count());
    EXPECT_EQ(500, c.answer_timeout.count());
    EXPECT_EQ("alice/staff@CORP.EXAMPLE", nwcalls::krb::principal_for(c, "ALICE"));
}

TEST(RealmDescription, ActiveDirectoryTableAndItsDefaults) {
    Description d;
    std::string error;
    ASSERT_TRUE(nwcalls::read_description(
        document("active-directory",
                 "uri = \"ldaps://dc1.corp.example/\"\nuser_base = \"CN=Users,DC=corp,DC=example\"\n"),
        "net.toml", d, error))
        << error;
    ASSERT_EQ(1u, d.active_directory_servers.size());
    const nwcalls::ActiveDirectoryConfig& c = d.active_directory_servers[0].config;
    EXPECT_EQ("corp.example", c.domain) << "from the user base's DC= parts";
    EXPECT_EQ("sAMAccountName", c.link.user_attribute);
    EXPECT_EQ("CORP.EXAMPLE", c.kerberos.realm);
    ASSERT_EQ(1u, c.kerberos.kdcs.size());
    EXPECT_EQ("dc1.corp.example:88", c.kerberos.kdcs[0].text());
    EXPECT_EQ("dc1.corp.example:464", c.kerberos.kpasswd_server.text());
    EXPECT_EQ("ALICE@CORP.EXAMPLE", nwcalls::krb::principal_for(c.kerberos, "ALICE"));
}

TEST(RealmDescription, BadTablesAreRefusedNamingTheField) {
    struct Case {
        std::string kind, fields, error;
    };
    const std::string ad_base = "user_base = \"CN=Users,DC=corp,DC=example\"\n";
    const Case cases[] = {
        {"kerberos", "kdc = \"kdc1\"\n", "net.toml: servers[2].realm: missing"},
        {"kerberos", "realm = \"A.B\"\n", "net.toml: servers[2].kdc: missing"},
        {"kerberos", "realm = \"A B\"\nkdc = \"kdc1\"\n", "net.toml: servers[2].realm: not a realm name"},
        {"kerberos", "realm = \"A}\\n[realms]\"\nkdc = \"kdc1\"\n",
         "net.toml: servers[2].realm: not a realm name"},
        {"kerberos", "realm = \"A.B\"\nkdc = \"kdc1 }\"\n", "net.toml: servers[2].kdc: not a host:port"},
        {"kerberos", "realm = \"A.B\"\nkdc = \"kdc1:99999\"\n", "net.toml: servers[2].kdc: not a host:port"},
        {"kerberos", "realm = \"A.B\"\nkdc = \"kdc1\"\nkpasswd_server = [\"a\", \"b\"]\n",
         "net.toml: servers[2].kpasswd_server: must name one server"},
        {"kerberos", "realm = \"A.B\"\nkdc = \"kdc1\"\nanswer_timeout = 0\n",
         "net.toml: servers[2].answer_timeout: must be from 0.1 to 60 seconds"},
        {"kerberos", "realm = \"A.B\"\nkdc = \"kdc1\"\nkdc_timeout = 3\n",
         "net.toml: servers[2].kdc_timeout: unknown key"},
        {"active-directory", "uri = \"ldap://dc1/\"\n" + ad_base,
         "net.toml: servers[2].uri: Active Directory takes passwords only over TLS: ldaps:// or start_tls = true"},
        {"active-directory", "uri = \"ldap://127.0.0.1/\"\n" + ad_base,
         "net.toml: servers[2].uri: Active Directory takes passwords only over TLS: ldaps:// or start_tls = true"},
        {"active-directory", "uri = \"ldaps://dc1/\"\nuser_base = \"CN=Users,O=corp\"\n",
         "net.toml: servers[2].domain: missing, and user_base has no DC= parts"},
        {"active-directory", "uri = \"ldaps://dc1/\"\ndomain = \"corp example\"\n" + ad_base,
         "net.toml: servers[2].domain: not a DNS domain name"},
        {"active-directory", "uri = \"ldaps://dc1/\"\nuser_attribute = \"uid\"\n" + ad_base,
         "net.toml: servers[2].user_attribute: unknown key"},
        {"novell", "",
         "net.toml: servers[2].kind: must be \"embedded\", \"directory\", \"kerberos\", \"active-directory\" or "
         "\"local\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        Description d;
        std::string error;
        EXPECT_FALSE(nwcalls::read_description(document(c.kind, c.fields), "net.toml", d, error));
        EXPECT_EQ(c.error, error);
    }
}

TEST(RealmDescription, NamesStayOneComponentOfOnePrincipal) {
    nwcalls::krb::KerberosConfig c;
    c.realm = "CORP.EXAMPLE";
    EXPECT_EQ("ALICE@CORP.EXAMPLE", nwcalls::krb::principal_for(c, "ALICE"));
    EXPECT_EQ("ADMIN\\/ROOT\\@EVIL@CORP.EXAMPLE", nwcalls::krb::principal_for(c, "ADMIN/ROOT@EVIL"));
    c.principal = "name@REALM";
    EXPECT_EQ("a\\\\b@CORP.EXAMPLE", nwcalls::krb::principal_for(c, "A\\B"));
    EXPECT_EQ("realm@CORP.EXAMPLE", nwcalls::krb::principal_for(c, "REALM")) << "the name is not read as a token";
}

TEST(RealmDescription, ProfileHoldsOnlyTheRealm) {
    nwcalls::krb::KerberosConfig c;
    c.realm = "CORP.EXAMPLE";
    c.kdcs = {{"kdc1", 88}, {"[::1]", 1088}};
    c.kpasswd_server = {"kdc1", 464};
    EXPECT_EQ(
        "[libdefaults]\n default_realm = CORP.EXAMPLE\n dns_lookup_kdc = false\n dns_lookup_realm = false\n"
        " dns_canonicalize_hostname = false\n rdns = false\n udp_preference_limit = 1\n noaddresses = true\n"
        " allow_weak_crypto = false\n[realms]\n CORP.EXAMPLE = {\n  kdc = kdc1:88\n  primary_kdc = kdc1:88\n"
        "  kdc = [::1]:1088\n  primary_kdc = [::1]:1088\n"
        "  kpasswd_server = kdc1:464\n }\n",
        nwcalls::krb::profile_text(c));
}

}   // namespace
