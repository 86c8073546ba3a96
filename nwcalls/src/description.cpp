// Reading a network description. Every key is checked: a key the format
// does not know is an error (it is most likely a misspelt one: a misspelt
// "start_tls" must not quietly mean "no"). Every server's table is read and
// checked here, whatever its kind and whether it is attached or not.
#include "description.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <numeric>
#include <string_view>
#include <unordered_set>

#include "hash.h"
#include "text.h"
#include "uri_dn.h"

namespace nwcalls {
namespace {

// Limits on the numbers a description holds.
constexpr std::int64_t kMaxMinLength = 127;
constexpr std::int64_t kMaxHistory = 64;
// Any one list (servers, attachments, bindery names, users, earlier hashes)
// holds at most this many entries, which keeps the duplicate checks cheap.
constexpr std::size_t kMaxEntries = 1024;
// A directory server's waits, in seconds.
constexpr double kShortestWait = 0.1;
constexpr double kLongestWait = 60;

// Typed access to one table of the description, with the field's path in
// every error ("servers[2].users[1].hash", counting from 1).
class Fields {
public:
    // Only where is copied in. The table and the error string are held by reference, so both must
    // outlive this object, and every reader that shares the same error string writes its message
    // to the same place.
    Fields(const toml::table& table, std::string where, std::string& error)
        : m_table(table), m_where(std::move(where)), m_error(error) {}

    // The document's own table has an empty where, so its keys stand alone ("servers"). Inside
    // "servers[2]" the key "uri" becomes "servers[2].uri".
    std::string field(std::string_view key) const {
        return m_where.empty() ? std::string(key) : m_where + "." + std::string(key);
    }

    // The result is false in every case, so a reader can record its message and stop in one step
    // with "return fail(...)". The && and || chains of the callers end at the first failure, which
    // keeps a later field from overwriting the first message.
    bool fail(std::string_view key, std::string_view problem) {
        m_error = field(key) + ": " + std::string(problem);
        return false;
    }

    // text() and name() treat a missing key as an error, so a caller asks here first when the key
    // is optional. When it is absent, the default already in the output stays.
    bool has(std::string_view key) const { return m_table.contains(key); }

    // The accepted keys differ by table and by server kind, so each reader passes its own list. It
    // runs before the optional fields are read, because flag(), number() and seconds() take an
    // unlisted spelling for an absent key and would keep the default without a word.
    bool only_keys(std::initializer_list<std::string_view> known) {
        for (const auto& [key, node] : m_table) {
            bool listed = false;
            for (std::string_view k : known)
                listed = listed || key.str() == k;
            if (!listed) return fail(key.str(), "unknown key");
        }
        return true;
    }

    bool text(std::string_view key, std::string& out) {
        const toml::node* node = m_table.get(key);
        if (node == nullptr) return fail(key, "missing");
        const auto* value = node->as_string();
        if (value == nullptr) return fail(key, "must be a string");
        // Written only after the type check, so a missing or mistyped key leaves out as it was.
        out = value->get();
        return true;
    }

    // A bindery name: 1 to 47 bytes, no control character and no "|",
    // which would split its line of the report.
    bool name(std::string_view key, std::string& out) {
        // When check_name refuses the text, out already holds it. The false result is what tells
        // the caller to drop it.
        if (!text(key, out)) return false;
        return check_name(key, out);
    }

    // Separate from name() so that entries of a list can be held to the same rule, with a key such
    // as "bindery[3]" in the message. 47 bytes and the closing NUL fill the 48-byte name buffer of
    // the library's interface. The length counts bytes, so a name with accented UTF-8 letters
    // reaches the limit with fewer characters.
    bool check_name(std::string_view key, const std::string& value) {
        if (value.empty()) return fail(key, "must not be empty");
        if (value.size() > kMaxNameBytes) return fail(key, "longer than 47 bytes");
        // Tested ahead of the loop below, which would also refuse a NUL but report it as a control
        // character.
        if (value.find('\0') != std::string::npos) return fail(key, "holds a NUL character");
        for (char c : value) {
            // Without the cast, bytes from 0x80 up would be negative where char is signed, would
            // compare as less than 0x20, and each non-ASCII name would be refused.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                return fail(key, "holds a control character (a line break, a tab...)");
        }
        if (value.find('|') != std::string::npos)
            return fail(key, "holds a \"|\", which would split the report's line for it");
        return true;
    }

    bool flag(std::string_view key, bool& out) {
        const toml::node* node = m_table.get(key);
        // Absent is not an error here: out keeps the value the caller's structure started with, so
        // defaults live in the structures and not in this reader.
        if (node == nullptr) return true;
        const auto* value = node->as_boolean();
        if (value == nullptr) return fail(key, "must be true or false");
        out = value->get();
        return true;
    }

    bool number(std::string_view key, std::int64_t low, std::int64_t high, std::int64_t& out) {
        const toml::node* node = m_table.get(key);
        if (node == nullptr) return true;
        // Only a TOML integer matches, so 8.0 is refused although its value is whole. Both limits
        // are inclusive.
        const auto* value = node->as_integer();
        if (value == nullptr) return fail(key, "must be an integer");
        if (value->get() < low || value->get() > high) {
            return fail(key, "must be from " + std::to_string(low) + " to " + std::to_string(high));
        }
        out = value->get();
        return true;
    }

    // A wait in seconds, an integer or a float, 0.1 to 60; a missing one
    // leaves out as it is.
    bool seconds(std::string_view key, std::chrono::milliseconds& out) {
        const toml::node* node = m_table.get(key);
        if (node == nullptr) return true;
        if (!node->is_number()) return fail(key, "must be a number of seconds");
        const double value = node->value<double>().value_or(0.0);
        // Written as a negated "inside the range" because TOML allows nan, for which every
        // comparison is false. Testing for "below or above" would let it through to the conversion
        // below. The 0.0 used when no value can be had is out of range too.
        if (!(value >= kShortestWait && value <= kLongestWait)) return fail(key, "must be from 0.1 to 60 seconds");
        // The cast drops what is left of a millisecond: 2.5 gives 2500 ms, and 0.1009 gives 100
        // ms.
        out = std::chrono::milliseconds(static_cast<long>(value * 1000.0));
        return true;
    }

    // An array of tables; a missing optional one is empty.
    bool tables(std::string_view key, bool required, std::vector<const toml::table*>& out) {
        const toml::node* node = m_table.get(key);
        // Required means that the key is there, not that the array has entries. An empty "servers"
        // or "attachments" passes here and is caught by check_references, which then finds the
        // home server not described or not attached.
        if (node == nullptr) return required ? fail(key, "missing") : true;
        const auto* array = node->as_array();
        if (array == nullptr) return fail(key, "must be an array of tables");
        if (array->size() > kMaxEntries) return fail(key, "more than " + std::to_string(kMaxEntries) + " entries");
        for (const toml::node& element : *array) {
            if (!element.is_table()) return fail(key, "must be an array of tables");
            // These pointers lead into the parsed document, so they hold only while that document
            // is neither changed nor destroyed.
            out.push_back(element.as_table());
        }
        return true;
    }

    // One string, or an array of them; a missing one is empty.
    bool one_or_more(std::string_view key, std::vector<std::string>& out) {
        const toml::node* node = m_table.get(key);
        if (node != nullptr && node->is_string()) {
            out.push_back(node->as_string()->get());
            return true;
        }
        // Takes the array, the missing key and any wrong type alike, so a number here is reported
        // as "must be an array of strings".
        return strings(key, out);
    }

    // An array of strings; a missing one is empty.
    bool strings(std::string_view key, std::vector<std::string>& out) {
        const toml::node* node = m_table.get(key);
        if (node == nullptr) return true;
        const auto* array = node->as_array();
        if (array == nullptr) return fail(key, "must be an array of strings");
        if (array->size() > kMaxEntries) return fail(key, "more than " + std::to_string(kMaxEntries) + " entries");
        for (const toml::node& element : *array) {
            if (!element.is_string()) return fail(key, "must be an array of strings");
            // Entries are added to what out already holds, and some may have been added before a
            // later one fails.
            out.push_back(element.as_string()->get());
        }
        return true;
    }

private:
    const toml::table& m_table;
    std::string m_where;
    std::string& m_error;
};

// Loops count from 0 and messages from 1, so index 0 of "users" reads "users[1]".
std::string indexed(std::string_view key, std::size_t index) {
    return std::string(key) + "[" + std::to_string(index + 1) + "]";
}

bool read_attachment(const toml::table& table, std::string where, Attachment& out, std::string& error) {
    Fields f(table, std::move(where), error);
    return f.only_keys({"server", "in_use", "drops_after_start"}) && f.name("server", out.server) &&
           f.flag("in_use", out.in_use) && f.flag("drops_after_start", out.drops_after_start);
}

bool read_workstation(const toml::table& root, Workstation& out, std::string& error) {
    const toml::node* node = root.get("workstation");
    // The messages are written by hand because no Fields object exists yet for a table that may be
    // missing or of the wrong type.
    if (node == nullptr || !node->is_table()) {
        error = node == nullptr ? "workstation: missing" : "workstation: must be a table";
        return false;
    }
    Fields f(*node->as_table(), "workstation", error);
    std::vector<const toml::table*> attachments;
    // Only login may be left out. When it is given it must pass name(), which refuses an empty
    // text, so read_document can take an empty login to mean that none was given.
    if (!f.only_keys({"home", "login", "attachments"}) || !f.name("home", out.home) ||
        (f.has("login") && !f.name("login", out.login)) || !f.tables("attachments", true, attachments)) {
        return false;
    }
    // Names are compared in folded form, the same form the server lookups use, so two spellings
    // that differ only in case count as one server.
    std::unordered_set<std::string> seen;
    for (std::size_t i = 0; i < attachments.size(); ++i) {
        Attachment a;
        if (!read_attachment(*attachments[i], indexed("workstation.attachments", i), a, error)) return false;
        // The index is given without "workstation." because f puts that in front itself. The call
        // above passes the whole path, since read_attachment builds a Fields of its own.
        if (!seen.insert(folded(a.server)).second) return f.fail(indexed("attachments", i), "duplicate server");
        out.attachments.push_back(a);
    }
    return true;
}

// Checks a text the caller has already read, and so serves both the single hash and each entry of
// a list. For a list the key is the list's own, so the message names "previous" without a
// position.
bool read_hash(Fields& f, std::string_view key, const std::string& value) {
    if (!is_well_formed_hash(value)) return f.fail(key, "not a crypt(3) hash (make one with nwcalls-hash)");
    if (!has_bounded_cost(value)) return f.fail(key, "a hash setting costlier than libcrypt would make");
    return true;
}

bool read_user(const toml::table& table, std::string where, BinderyUser& out, std::string& error) {
    Fields f(table, std::move(where), error);
    PasswordRules& r = out.rules;
    if (!f.only_keys({"name", "hash", "previous", "min_length", "unique", "history", "may_change"}) ||
        !f.name("name", out.name) || !f.text("hash", out.hash) || !read_hash(f, "hash", out.hash) ||
        !f.strings("previous", out.previous) || !f.number("min_length", 0, kMaxMinLength, r.min_length) ||
        !f.flag("unique", r.unique) || !f.number("history", 0, kMaxHistory, r.history) ||
        !f.flag("may_change", r.may_change)) {
        return false;
    }
    // Every listed hash is checked, including those the cut below drops, so a malformed entry is
    // an error whatever the history setting is.
    for (const std::string& earlier : out.previous) {
        if (!read_hash(f, "previous", earlier)) return false;
    }
    // Keeps the first entries of the list: with five earlier hashes and history = 3, the first
    // three stay. With history = 0 none is left.
    if (static_cast<std::int64_t>(out.previous.size()) > r.history) {
        out.previous.resize(static_cast<std::size_t>(r.history));
    }
    // Computed after the cut, so hashes that were dropped do not count. The message blames
    // "history" when unique is set, since the earlier hashes are then what the user can reduce,
    // and "hash" otherwise.
    std::int64_t work = change_work(out);
    if (work > kMaxServerWork) {
        return f.fail(r.unique ? "history" : "hash", "a change would check hashes worth " + std::to_string(work) +
                                                         " units, more than " + std::to_string(kMaxServerWork) +
                                                         " (a unit: one check of a hash nwcalls-hash makes)");
    }
    return true;
}

// The keys were checked by the caller, which shares its Fields object, so messages read like
// "servers[1].bindery[2]". Only repeats within this one list are refused. The names need not be
// described servers.
bool read_bindery(Fields& f, FileServer& out) {
    if (!f.strings("bindery", out.bindery)) return false;
    std::unordered_set<std::string> seen;
    for (std::size_t i = 0; i < out.bindery.size(); ++i) {
        if (!f.check_name(indexed("bindery", i), out.bindery[i])) return false;
        if (!seen.insert(folded(out.bindery[i])).second) return f.fail(indexed("bindery", i), "duplicate name");
    }
    return true;
}

bool read_embedded_server(const toml::table& table, const std::string& where, FileServer& out,
                          std::string& error) {
    Fields f(table, where, error);
    // -1 lies outside the accepted range of 0 to 0xFFFF and so marks an answer that was not given.
    // A given 0 is kept as an answer of its own. The upper limit also means the cast to a 16-bit
    // code below loses nothing.
    std::int64_t answer = -1;
    std::vector<const toml::table*> users;
    if (!f.only_keys({"name", "kind", "bindery", "bindery_locked", "answer", "users"}) || !read_bindery(f, out) ||
        !f.flag("bindery_locked", out.bindery_locked) || !f.number("answer", 0, 0xFFFF, answer) ||
        !f.tables("users", false, users)) {
        return false;
    }
    if (answer >= 0) out.answer = static_cast<NWCCODE>(answer);
    std::unordered_set<std::string> seen;
    for (std::size_t i = 0; i < users.size(); ++i) {
        BinderyUser user;
        if (!read_user(*users[i], where + "." + indexed("users", i), user, error)) return false;
        // Two users that differ only in case would be the same user to a lookup by name, so the
        // second is refused. The folded name is taken before the user is moved into the list.
        if (!seen.insert(folded(user.name)).second)
            return f.fail(indexed("users", i), "duplicate user \"" + user.name + "\"");
        out.users.push_back(std::move(user));
    }
    return true;
}

// Whether path names a regular file this user may read; why not otherwise.
bool readable_file(const std::string& path, std::string& why) {
    // Really opening the file tests the permissions of this process. O_NONBLOCK keeps the open
    // from waiting for a writer when the path is a FIFO, and O_NOCTTY keeps a terminal from
    // becoming the controlling one. O_CLOEXEC keeps the descriptor out of programs started by
    // another thread meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Asked of the open descriptor and not of the path, so the answer is about the file that was
    // opened. A directory can be opened for reading, and this test is what turns it away.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) why = "not a regular file";
    return regular;
}

bool read_ldap_names(Fields& f, LdapConfig& c) {
    bool secure = false;
    if (!f.text("uri", c.uri)) return false;
    if (!is_server_uri(c.uri, secure))
        return f.fail("uri", "must be an ldap://host:port/ or ldaps://host:port/ URI");
    if (c.start_tls && secure) return f.fail("start_tls", "cannot be used with ldaps://");
    if (!f.text("user_base", c.user_base)) return false;
    if (!is_distinguished_name(c.user_base)) return f.fail("user_base", "not a valid DN");
    if (f.has("user_attribute") && !f.text("user_attribute", c.user_attribute)) return false;
    // Checks whatever value c holds now, so the default is checked as well when the key is absent.
    if (!is_attribute_name(c.user_attribute)) return f.fail("user_attribute", "not an attribute name");
    if (f.has("server_base") && !f.text("server_base", c.server_base)) return false;
    // An empty server_base is accepted, whether left out or given as "". Only a text that is there
    // must be a DN.
    if (!c.server_base.empty() && !is_distinguished_name(c.server_base))
        return f.fail("server_base", "not a valid DN");
    return true;
}

bool read_ldap_fields(Fields& f, LdapConfig& c) {
    std::string why;
    if (!f.only_keys({"name", "kind", "uri", "start_tls", "ca_file", "user_base", "user_attribute", "server_base",
                      "connect_timeout", "answer_timeout"}) ||
        !f.flag("start_tls", c.start_tls) || !read_ldap_names(f, c) ||
        (f.has("ca_file") && !f.text("ca_file", c.ca_file)) || !f.seconds("connect_timeout", c.connect_timeout) ||
        !f.seconds("answer_timeout", c.answer_timeout)) {
        return false;
    }
    // Tried while the description is read, so an unreadable certificate file stops the start with
    // the field's path. The key decides and not the text, so ca_file = "" is tried, and refused,
    // as well.
    if (f.has("ca_file") && !readable_file(c.ca_file, why)) return f.fail("ca_file", "cannot be read: " + why);
    return true;
}

// "host:port" entries (the port default_port when left out); at most 16.
bool read_endpoints(Fields& f, std::string_view key, int default_port, std::vector<krb::Endpoint>& out) {
    std::vector<std::string> texts;
    if (!f.one_or_more(key, texts)) return false;
    if (texts.size() > 16) return f.fail(key, "more than 16 servers");
    for (const std::string& text : texts) {
        krb::Endpoint endpoint;
        if (!krb::parse_endpoint(text, default_port, endpoint)) return f.fail(key, "not a host:port");
        out.push_back(endpoint);
    }
    return true;
}

// A realm's password service: its KDCs (required unless defaults are
// given), kpasswd (the first KDC's host, port 464, unless given) and waits.
bool read_kerberos_fields(Fields& f, krb::KerberosConfig& c) {
    std::vector<krb::Endpoint> kpasswd;
    if (!read_endpoints(f, "kdc", krb::kdc_port, c.kdcs) ||
        !read_endpoints(f, "kpasswd_server", krb::kpasswd_port, kpasswd))
        return false;
    // Reached with an empty list when the key is absent and no default was put in, or when it is
    // an empty array. The front() two lines below needs at least one entry, so this test must come
    // first.
    if (c.kdcs.empty()) return f.fail("kdc", "missing");
    if (kpasswd.size() > 1) return f.fail("kpasswd_server", "must name one server");
    // Only the host is taken over, never the KDC's port: for a KDC given as "kdc1.example:1088"
    // the password service is kdc1.example at port 464.
    c.kpasswd_server = kpasswd.empty() ? krb::Endpoint{c.kdcs.front().host, krb::kpasswd_port} : kpasswd.front();
    return f.seconds("connect_timeout", c.connect_timeout) && f.seconds("answer_timeout", c.answer_timeout);
}

// The realm and the principal are checked after the chain, so a problem with the KDCs or the waits
// is reported ahead of a bad realm. Without a principal key the pattern already in c is kept and
// checked in the same way.
bool read_kerberos_server(Fields& f, krb::KerberosConfig& c) {
    if (!f.only_keys({"name", "kind", "realm", "kdc", "kpasswd_server", "principal", "connect_timeout",
                      "answer_timeout"}) ||
        !f.text("realm", c.realm) || !read_kerberos_fields(f, c) ||
        (f.has("principal") && !f.text("principal", c.principal))) {
        return false;
    }
    if (!krb::valid_realm(c.realm)) return f.fail("realm", "not a realm name");
    if (c.principal.empty() || c.principal.find('\0') != std::string::npos)
        return f.fail("principal", "must be a pattern such as \"NAME@REALM\"");
    return true;
}

// The domain's DNS name from the DC= parts of a DN ("CN=Users,DC=corp,DC=example"
// gives "corp.example"); empty when it has none.
std::string domain_of(std::string_view dn) {
    std::string domain;
    std::size_t at = 0;
    while (at < dn.size()) {
        // find gives npos, the largest value, when no comma is left, and min turns that into the
        // end of the text. For "CN=Users,DC=corp" the parts are 0 to 8 and 9 to 16. The next
        // start, 17, is past the end and stops the loop.
        const std::size_t end = std::min(dn.find(',', at), dn.size());
        const std::string_view rdn = dn.substr(at, end - at);
        // The length must exceed 3, so a bare "DC=" adds no empty label. Parts of other types,
        // such as CN= or OU=, are passed over.
        if (rdn.size() > 3 && (rdn[0] == 'D' || rdn[0] == 'd') && (rdn[1] == 'C' || rdn[1] == 'c') &&
            rdn[2] == '=')
            domain += (domain.empty() ? "" : ".") + std::string(rdn.substr(3));
        at = end + 1;
    }
    return domain;
}

// The host of an LDAP URI that is_server_uri accepted.
std::string host_of(std::string_view uri) {
    std::string_view rest = uri.substr(uri.find("://") + 3);
    rest = rest.substr(0, rest.find('/'));
    if (!rest.empty() && rest.front() == '[') return std::string(rest.substr(0, rest.find(']') + 1));
    return std::string(rest.substr(0, rest.find(':')));
}

bool read_active_directory_server(Fields& f, ActiveDirectoryConfig& c) {
    std::string why;
    // A reference into c, so everything read through link lands in the server's configuration.
    LdapConfig& link = c.link;
    if (!f.only_keys({"name", "kind", "uri", "start_tls", "ca_file", "user_base", "domain", "kdc",
                      "kpasswd_server", "connect_timeout", "answer_timeout"}) ||
        !f.flag("start_tls", link.start_tls) || !read_ldap_names(f, link) ||
        (f.has("ca_file") && !f.text("ca_file", link.ca_file)) ||
        (f.has("domain") && !f.text("domain", c.domain))) {
        return false;
    }
    bool secure = false;
    // Called only for secure. read_ldap_names has already accepted this URI, so the result needs
    // no second look.
    is_server_uri(link.uri, secure);
    if (!secure && !link.start_tls)
        return f.fail("uri", "Active Directory takes passwords only over TLS: ldaps:// or start_tls = true");
    if (f.has("ca_file") && !readable_file(link.ca_file, why)) return f.fail("ca_file", "cannot be read: " + why);
    // Fixed for this kind, whose key list above has no "user_attribute". It is set after
    // read_ldap_names, which works with the default.
    link.user_attribute = "sAMAccountName";
    if (!f.has("domain")) c.domain = domain_of(link.user_base);
    if (!krb::valid_host_name(c.domain))
        return f.fail("domain",
                      f.has("domain") ? "not a DNS domain name" : "missing, and user_base has no DC= parts");
    // An Active Directory realm is by convention the domain's DNS name in upper case:
    // "corp.example" gives "CORP.EXAMPLE". toupper is defined only for unsigned char values and
    // EOF, hence the inner cast.
    c.kerberos.realm.clear();
    for (char ch : c.domain)
        c.kerberos.realm += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Must come before read_kerberos_fields, which refuses an empty KDC list and derives the
    // password service from the first entry. The key decides, so kdc = [] gets no default and is
    // reported as missing.
    if (!f.has("kdc")) c.kerberos.kdcs.push_back({host_of(link.uri), krb::kdc_port});
    if (!read_kerberos_fields(f, c.kerberos)) return false;
    // The two waits are read once, into the Kerberos part, and copied so that both ways to the
    // server use the same ones. When the keys are absent, the Kerberos defaults replace those of
    // the LDAP part.
    link.connect_timeout = c.kerberos.connect_timeout;
    link.answer_timeout = c.kerberos.answer_timeout;
    return true;
}

// The workstation's own account: one, since the workstation has one account
// of its user; a second would be changed twice in one action, the second
// time with an old password that no longer holds.
bool read_local_server(Fields& f, const Description& d, LocalServer& out) {
    // d holds the servers read so far, and this one is added only after this function succeeds, so
    // any entry here is an earlier one.
    if (!d.local_servers.empty())
        return f.fail("kind",
                      "a second server of kind \"local\": the workstation has one account of its user (\"" +
                          d.local_servers.front().name + "\")");
    return f.only_keys({"name", "kind", "answer_timeout"}) && f.seconds("answer_timeout", out.answer_timeout);
}

bool is_described(const Description& d, std::string_view name);

// Each kind's servers, found by name ignoring case through an index.
using ServerIndex = std::unordered_map<std::string, std::size_t>;

// The index holds positions and not pointers, so it stays right when the vector grows. The pointer
// returned does not: adding a server of the same kind may move the elements.
template <typename Server>
const Server* find_named(const std::vector<Server>& servers, const ServerIndex& index, std::string_view name) {
    auto it = index.find(folded(name));
    return it == index.end() ? nullptr : &servers[it->second];
}

template <typename Server>
void add_named(std::vector<Server>& servers, ServerIndex& index, Server server) {
    // The size before push_back is the new server's position, and the name must be read before the
    // server is moved away. emplace would keep an older entry of the same name, so read_server
    // refuses duplicates beforehand.
    index.emplace(folded(server.name), servers.size());
    servers.push_back(std::move(server));
}

bool read_server(const toml::table& table, const std::string& where, Description& out, std::string& error) {
    Fields f(table, where, error);
    std::string name;
    std::string kind = "embedded";
    // Name and kind are read before any check for unknown keys, because the kind decides which
    // keys are known. Each branch below then runs only_keys with its own list.
    if (!f.name("name", name) || (f.has("kind") && !f.text("kind", kind))) return false;
    // Asks every kind, since an attachment gives only a name: a directory and an embedded server
    // that share one could not be told apart.
    if (is_described(out, name)) return f.fail("name", "duplicate server \"" + name + "\"");
    if (kind == "directory") {
        LdapServer server;
        // Starts again from the table, and so reads the name a second time, because
        // read_ldap_server can also be called on its own.
        if (!read_ldap_server(table, where, server, error)) return false;
        add_named(out.ldap_servers, out.ldap_index, std::move(server));
        return true;
    }
    if (kind == "kerberos") {
        KerberosServer server{name, where, {}};
        if (!read_kerberos_server(f, server.config)) return false;
        add_named(out.kerberos_servers, out.kerberos_index, std::move(server));
        return true;
    }
    if (kind == "active-directory") {
        ActiveDirectoryServer server{name, where, {}};
        if (!read_active_directory_server(f, server.config)) return false;
        add_named(out.active_directory_servers, out.active_directory_index, std::move(server));
        return true;
    }
    if (kind == "local") {
        LocalServer server{name, where, {}};
        if (!read_local_server(f, out, server)) return false;
        add_named(out.local_servers, out.local_index, std::move(server));
        return true;
    }
    if (kind != "embedded")
        return f.fail("kind",
                      "must be \"embedded\", \"directory\", \"kerberos\", \"active-directory\" or \"local\"");
    FileServer server;
    server.name = name;
    if (!read_embedded_server(table, where, server, error)) return false;
    out.network.add(std::move(server));
    return true;
}

// The one place that joins the separate lookups of the kinds. A new kind must be added here, or
// its names would escape the duplicate check and attachments to it would be refused.
bool is_described(const Description& d, std::string_view name) {
    return find_server(d.network, name) != nullptr || find_ldap_server(d, name) != nullptr ||
           find_kerberos_server(d, name) != nullptr || find_active_directory_server(d, name) != nullptr ||
           find_local_server(d, name) != nullptr;
}

// The workstation's references to servers, once every server is known.
bool check_references(const Description& d, std::string& error) {
    const Workstation& w = d.workstation;
    if (!is_described(d, w.home)) {
        error = "workstation.home: no server \"" + w.home + "\" is described";
        return false;
    }
    if (find_local_server(d, w.home) != nullptr) {
        error = "workstation.home: \"" + w.home +
                "\" is the workstation's own account (kind = \"local\"), which has no bindery of file servers";
        return false;
    }
    bool home_attached = false;
    for (std::size_t i = 0; i < w.attachments.size(); ++i) {
        const Attachment& a = w.attachments[i];
        std::string where = indexed("workstation.attachments", i) + ".server";
        if (!is_described(d, a.server)) {
            error = where + ": no server \"" + a.server + "\" is described";
            return false;
        }
        // The remaining tests concern the home server alone. Other attachments may be out of use
        // or drop after the start. Duplicates were refused earlier, so at most one entry gets past
        // this line.
        if (!equal_ignoring_case(a.server, w.home)) continue;
        home_attached = true;
        if (!a.in_use || a.drops_after_start) {
            error = indexed("workstation.attachments", i) + ": the home attachment must stay in use";
            return false;
        }
    }
    if (!home_attached) error = "workstation.attachments: the home server \"" + w.home + "\" is not attached";
    return home_attached;
}

// The checks of one change of the program's user, on the servers where it
// costs most.
bool check_change_work(const Description& d, std::string& error) {
    std::vector<std::int64_t> works;
    for (const FileServer& server : d.network.servers) {
        // A server without this user adds nothing. Servers count whether attached or not, but only
        // embedded ones, since the hashes to check are in the description itself.
        if (const BinderyUser* user = find_user(server, d.workstation.login)) works.push_back(change_work(*user));
    }
    std::size_t counted = std::min(works.size(), kServersPerChange);
    // Only the first counted places need to be in order, largest first. With works of 10, 50 and
    // 30 and a limit of two servers, the front becomes 50, 30 and the total is 80.
    std::partial_sort(works.begin(), works.begin() + static_cast<std::ptrdiff_t>(counted), works.end(),
                      std::greater<>());
    // The start value sets the type of the sum. A plain 0 would add up in int.
    std::int64_t total =
        std::accumulate(works.begin(), works.begin() + static_cast<std::ptrdiff_t>(counted), std::int64_t{0});
    if (total <= kMaxChangeWork) return true;
    error = "servers: a change of " + d.workstation.login + "'s password on its " + std::to_string(counted) +
            " costliest servers would check hashes worth " + std::to_string(total) + " units, more than " +
            std::to_string(kMaxChangeWork) + " (a unit: one check of a hash nwcalls-hash makes)";
    return false;
}

bool read_document(const toml::table& root, Description& out, std::string& error) {
    Fields top(root, "", error);
    std::vector<const toml::table*> servers;
    if (!top.only_keys({"workstation", "servers"}) || !read_workstation(root, out.workstation, error) ||
        !top.tables("servers", true, servers)) {
        return false;
    }
    // Servers come after the workstation, so the names in the workstation's table cannot be
    // checked until this loop is done. check_references does that below.
    for (std::size_t i = 0; i < servers.size(); ++i) {
        if (!read_server(*servers[i], indexed("servers", i), out, error)) return false;
    }
    return check_references(out, error) && (out.workstation.login.empty() || check_change_work(out, error));
}

}   // namespace

bool read_ldap_server(const toml::table& table, const std::string& where, LdapServer& out, std::string& error) {
    Fields f(table, where, error);
    // Kept with the server, so that its place in the description is still known after reading.
    out.where = where;
    return f.name("name", out.name) && read_ldap_fields(f, out.config);
}

const LdapServer* find_ldap_server(const Description& description, std::string_view name) {
    return find_named(description.ldap_servers, description.ldap_index, name);
}

const KerberosServer* find_kerberos_server(const Description& description, std::string_view name) {
    return find_named(description.kerberos_servers, description.kerberos_index, name);
}

const ActiveDirectoryServer* find_active_directory_server(const Description& description, std::string_view name) {
    return find_named(description.active_directory_servers, description.active_directory_index, name);
}

const LocalServer* find_local_server(const Description& description, std::string_view name) {
    return find_named(description.local_servers, description.local_index, name);
}

bool read_description(const std::string& text, const std::string& path, Description& out, std::string& error) {
    // Clears what an earlier reading left, since the readers append to their lists. After a
    // failure out may be partly filled and must not be used.
    out = Description{};
    try {
        // The document is stored in out before it is read, and the readers hold pointers into it,
        // so nothing below may replace out.document.
        out.document = toml::parse(text, path);
    } catch (const toml::parse_error& e) {
        const toml::source_position& at = e.source().begin;
        error = path + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
                ": not valid TOML: " + std::string(e.description());
        // This handler has to stand before the one for std::exception, from which parse_error
        // derives. The other way round, the line and column would be lost.
        return false;
    } catch (const std::exception& e) {
        error = path + ": cannot be read: " + e.what();
        return false;
    }
    // Filled without the path, which is put in front once here, so a message reads like "net.toml:
    // servers[2].uri: missing".
    std::string problem;
    if (!read_document(out.document, out, problem)) {
        error = path + ": " + problem;
        return false;
    }
    return true;
}

}   // namespace nwcalls
