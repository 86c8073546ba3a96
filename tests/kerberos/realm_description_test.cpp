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
    // The fields are pasted in as they stand, so the caller passes finished TOML lines, each
    // ending in a newline, or nothing at all. FS2 is the second [[servers]] table and tables are
    // counted from one, which is why the errors below speak of servers[2].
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
    // The size checks are fatal because the lines after them index into the vectors; an empty one
    // would be read out of bounds.
    ASSERT_EQ(d.kerberos_servers.size(), 1u);
    const nwcalls::krb::KerberosConfig& c = d.kerberos_servers[0].config;
    EXPECT_EQ(c.realm, "CORP.EXAMPLE");
    ASSERT_EQ(c.kdcs.size(), 2u);
    // A KDC given without a port gets 88, while the second one keeps its own 1088. The table names
    // no kpasswd_server, so that is derived from the first KDC.
    EXPECT_EQ(c.kdcs[0].text(), "kdc1.corp.example:88");
    EXPECT_EQ(c.kdcs[1].text(), "10.0.0.2:1088");
    EXPECT_EQ(c.kpasswd_server.text(), "kdc1.corp.example:464") << "the first KDC's host, port 464";
    // Timeouts are written in seconds, fractions allowed, and held in milliseconds: 2 becomes 2000
    // and 0.5 becomes 500.
    EXPECT_EQ(c.connect_timeout.count(), 2000);
    EXPECT_EQ(c.answer_timeout.count(), 500);
    // In the principal pattern a lower-case "name" stands for the login name in lower case, and
    // REALM for the configured realm; "/staff" is carried over as it is.
    EXPECT_EQ(nwcalls::krb::principal_for(c, "ALICE"), "alice/staff@CORP.EXAMPLE");
}

TEST(RealmDescription, ActiveDirectoryTableAndItsDefaults) {
    Description d;
    std::string error;
    ASSERT_TRUE(nwcalls::read_description(
        document("active-directory",
                 "uri = \"ldaps://dc1.corp.example/\"\nuser_base = \"CN=Users,DC=corp,DC=example\"\n"),
        "net.toml", d, error))
        << error;
    ASSERT_EQ(d.active_directory_servers.size(), 1u);
    const nwcalls::ActiveDirectoryConfig& c = d.active_directory_servers[0].config;
    // The DC= parts are joined with dots and CN=Users is passed over: DC=corp,DC=example gives
    // corp.example. The Kerberos realm is the same name in capitals, and the KDC and password
    // server take their host from the uri, with ports 88 and 464.
    EXPECT_EQ(c.domain, "corp.example") << "from the user base's DC= parts";
    EXPECT_EQ(c.link.user_attribute, "sAMAccountName");
    EXPECT_EQ(c.kerberos.realm, "CORP.EXAMPLE");
    ASSERT_EQ(c.kerberos.kdcs.size(), 1u);
    EXPECT_EQ(c.kerberos.kdcs[0].text(), "dc1.corp.example:88");
    EXPECT_EQ(c.kerberos.kpasswd_server.text(), "dc1.corp.example:464");
    // No principal pattern is set here, so the name keeps the case it was given in.
    EXPECT_EQ(nwcalls::krb::principal_for(c.kerberos, "ALICE"), "ALICE@CORP.EXAMPLE");
}

TEST(RealmDescription, BadTablesAreRefusedNamingTheField) {
    struct Case {
        std::string kind, fields, error;
    };
    // A valid base shared by the cases whose fault lies in another field, so that the error can
    // only come from that field.
    const std::string ad_base = "user_base = \"CN=Users,DC=corp,DC=example\"\n";
    // Realm and KDC end up in the krb5 profile text, where a brace, a space or a line break would
    // change its structure. In the realm with the brace, the doubled backslash leaves \n for TOML
    // to read, so the value holds a real line break. Port 99999 lies above 65535, the highest
    // there is.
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
    // Each case reads into a fresh Description and error, so nothing carries over from the case
    // before it; the trace names the fields of the one that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        Description d;
        std::string error;
        EXPECT_FALSE(nwcalls::read_description(document(c.kind, c.fields), "net.toml", d, error));
        // The whole message is compared, so a change to the reader's wording has to be made here
        // too.
        EXPECT_EQ(error, c.error);
    }
}

TEST(RealmDescription, NamesStayOneComponentOfOnePrincipal) {
    nwcalls::krb::KerberosConfig c;
    c.realm = "CORP.EXAMPLE";
    EXPECT_EQ(nwcalls::krb::principal_for(c, "ALICE"), "ALICE@CORP.EXAMPLE");
    // A slash would begin a second component and an at sign the realm, so both are escaped with a
    // backslash. The login name can then choose neither an instance nor another realm.
    EXPECT_EQ(nwcalls::krb::principal_for(c, "ADMIN/ROOT@EVIL"), "ADMIN\\/ROOT\\@EVIL@CORP.EXAMPLE");
    c.principal = "name@REALM";
    // The login name is A\B, with one backslash. It comes out as a\\b, because the escape
    // character must be escaped itself, and in lower case because the pattern says "name".
    EXPECT_EQ(nwcalls::krb::principal_for(c, "A\\B"), "a\\\\b@CORP.EXAMPLE");
    EXPECT_EQ(nwcalls::krb::principal_for(c, "REALM"), "realm@CORP.EXAMPLE") << "the name is not read as a token";
}

TEST(RealmDescription, ProfileHoldsOnlyTheRealm) {
    nwcalls::krb::KerberosConfig c;
    c.realm = "CORP.EXAMPLE";
    // The config is filled in by hand, without the reader, so no default applies and each port is
    // given. The IPv6 address keeps its brackets, which set its colons apart from the port's.
    c.kdcs = {{"kdc1", 88}, {"[::1]", 1088}};
    c.kpasswd_server = {"kdc1", 464};
    // The text is compared to the letter, order and indentation included. Each KDC is written
    // twice, as kdc and as primary_kdc. With DNS lookup off, the library uses just the hosts
    // listed, and a udp_preference_limit of 1 makes it try TCP first. The timeouts are not part of
    // the profile.
    EXPECT_EQ(nwcalls::krb::profile_text(c),
              "[libdefaults]\n default_realm = CORP.EXAMPLE\n dns_lookup_kdc = false\n dns_lookup_realm = false\n"
              " dns_canonicalize_hostname = false\n rdns = false\n udp_preference_limit = 1\n noaddresses = true\n"
              " allow_weak_crypto = false\n[realms]\n CORP.EXAMPLE = {\n  kdc = kdc1:88\n  primary_kdc = kdc1:88\n"
              "  kdc = [::1]:1088\n  primary_kdc = [::1]:1088\n"
              "  kpasswd_server = kdc1:464\n }\n");
}

}   // namespace
