// Reading a directory server's table of the workstation's description.
#include "ldap_config.h"

#include <ldap.h>

#include <array>
#include <cctype>
#include <string_view>

namespace nwcalls::ldap {

namespace {

// A key read below must also be listed here, or the table holding it is refused. "kind" and "name"
// are accepted but not read in this file.
constexpr std::array<std::string_view, 10> known_keys = {
    "kind",      "name",           "uri",         "start_tls",       "ca_file",
    "user_base", "user_attribute", "server_base", "connect_timeout", "answer_timeout"};

bool is_known_key(std::string_view key) {
    for (auto k : known_keys)
        if (k == key) return true;
    return false;
}

// Returns false so that a caller can set the message and leave in one statement.
bool fail(std::string& error, std::string_view field, std::string_view why) {
    error = "field \"" + std::string(field) + "\": " + std::string(why);
    return false;
}

// A string field; absent leaves value as it is unless required.
bool read_text(const toml::table& t, std::string_view key, bool required, std::string& value, std::string& error) {
    const toml::node* node = t.get(key);
    if (!node) return required ? fail(error, key, "missing") : true;
    // value_exact does not convert: a number or boolean is refused, not turned into text. An empty
    // string passes even for a required key, so callers check for that themselves.
    const auto text = node->value_exact<std::string>();
    if (!text) return fail(error, key, "must be a string");
    value = *text;
    return true;
}

// An empty string parses as a valid DN, so callers decide whether empty is allowed. parsed starts
// as null, which keeps the free harmless when parsing fails.
bool valid_dn(const std::string& dn) {
    LDAPDN parsed = nullptr;
    const int rc = ldap_str2dn(dn.c_str(), &parsed, LDAP_DN_FORMAT_LDAPV3);
    ldap_dnfree(parsed);
    return rc == LDAP_SUCCESS;
}

// A letter first, then letters, digits or hyphens. This refuses numeric OIDs, options such as
// ";binary" and characters with a meaning in search filters.
bool valid_attribute(std::string_view name) {
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    return true;
}

bool valid_uri(const std::string& uri, bool& secure_scheme) {
    LDAPURLDesc* desc = nullptr;
    if (ldap_url_parse(uri.c_str(), &desc) != LDAP_URL_SUCCESS) return false;
    const std::string scheme = desc->lud_scheme ? desc->lud_scheme : "";
    const bool has_host = desc->lud_host && *desc->lud_host;
    ldap_free_urldesc(desc);
    secure_scheme = scheme == "ldaps";
    return (scheme == "ldap" || scheme == "ldaps") && has_host;
}

// Seconds as an integer or a float, 0.1 to 60.
bool read_timeout(const toml::table& t, std::string_view key, std::chrono::milliseconds& value,
                  std::string& error) {
    const toml::node* node = t.get(key);
    if (!node) return true;
    if (!node->is_number()) return fail(error, key, "must be a number of seconds");
    const double seconds = node->value<double>().value_or(0.0);
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well.
    if (!(seconds >= 0.1 && seconds <= 60.0)) return fail(error, key, "must be between 0.1 and 60 seconds");
    value = std::chrono::milliseconds(static_cast<long>(seconds * 1000.0));
    return true;
}

}   // namespace

// Fields are written into config as they are read, so after a false return it may be partly filled
// and only error is of use. Optional keys that are absent keep the values config came with.
bool read_directory_config(const toml::table& t, DirectoryConfig& config, std::string& error) {
    for (auto&& [key, node] : t) {
        (void)node;
        // Checked before any value is read, so a misspelt optional key is reported instead of
        // silently leaving its default in place.
        if (!is_known_key(key.str())) return fail(error, key.str(), "unknown key for a directory server");
    }
    if (!read_text(t, "uri", true, config.uri, error)) return false;
    bool secure_scheme = false;
    if (!valid_uri(config.uri, secure_scheme)) return fail(error, "uri", "must be an ldap:// or ldaps:// URI");
    if (const toml::node* node = t.get("start_tls")) {
        const auto flag = node->value_exact<bool>();
        if (!flag) return fail(error, "start_tls", "must be true or false");
        config.start_tls = *flag;
    }
    // Needs secure_scheme from valid_uri, so the URI has to be read first. ldaps already runs
    // inside TLS, and StartTLS cannot be layered on it.
    if (config.start_tls && secure_scheme) return fail(error, "start_tls", "cannot be used with ldaps://");
    if (!read_text(t, "ca_file", false, config.ca_file, error)) return false;
    if (!read_text(t, "user_base", true, config.user_base, error)) return false;
    if (config.user_base.empty() || !valid_dn(config.user_base)) return fail(error, "user_base", "not a valid DN");
    if (!read_text(t, "user_attribute", false, config.user_attribute, error)) return false;
    if (!valid_attribute(config.user_attribute)) return fail(error, "user_attribute", "not an attribute name");
    if (!read_text(t, "server_base", false, config.server_base, error)) return false;
    if (!config.server_base.empty() && !valid_dn(config.server_base))
        return fail(error, "server_base", "not a valid DN");
    // The second timeout is read only if the first was good, so error keeps the first failure.
    return read_timeout(t, "connect_timeout", config.connect_timeout, error) &&
           read_timeout(t, "answer_timeout", config.answer_timeout, error);
}

}   // namespace nwcalls::ldap
