// crypt(3) through libcrypt's reentrant calls; every work area that held a
// password is wiped before it is released.
#include "hash.h"

#include <crypt.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "wipe.h"

namespace nwcalls {
namespace {

// crypt_data is large (about 32 KiB), so it lives on the heap and is wiped
// on the way out.
struct CryptArea {
    CryptArea() : data(std::make_unique<crypt_data>()) { std::memset(data.get(), 0, sizeof(crypt_data)); }
    ~CryptArea() { wipe(data.get(), sizeof(crypt_data)); }
    CryptArea(const CryptArea&) = delete;
    CryptArea& operator=(const CryptArea&) = delete;
    std::unique_ptr<crypt_data> data;
};

// crypt_rn wants a zero-terminated phrase; the copy is wiped afterwards.
std::optional<std::string> run_crypt(std::string_view password, const char* setting) {
    if (password.find('\0') != std::string_view::npos) return std::nullopt;
    std::string phrase(password);
    CryptArea area;
    const char* out = crypt_rn(phrase.c_str(), setting, area.data.get(), sizeof(crypt_data));
    wipe(phrase);
    if (out == nullptr || out[0] == '*') return std::nullopt;
    return std::string(out);
}

// Whether c is one of the characters of crypt's base-64 encoding,
// "./0-9A-Za-z" (compared by range: a description may hold a thousand
// hashes).
bool is_hash_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '/';
}

// The methods a description may use, each with the length of its hash
// proper: those of libcrypt's methods that are not deprecated as weak.
// SHA-256-crypt is one that libcrypt calls legacy but still verifies.
struct MethodShape {
    std::string_view prefix;
    std::size_t tail_length;
};
constexpr std::array<MethodShape, 8> kMethodShapes = {{
    {"$y$", 43},
    {"$gy$", 43},
    {"$7$", 43},
    {"$2b$", 53},
    {"$2a$", 53},
    {"$2y$", 53},
    {"$6$", 86},
    {"$5$", 43},
}};

}   // namespace

bool hash_matches(std::string_view password, const std::string& stored) {
    std::optional<std::string> result = run_crypt(password, stored.c_str());
    if (!result) return false;
    bool same = result->size() == stored.size() && std::memcmp(result->data(), stored.data(), stored.size()) == 0;
    return same;
}

std::optional<std::string> make_hash(std::string_view password) {
    char setting[CRYPT_GENSALT_OUTPUT_SIZE] = {};
    if (crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof setting) == nullptr) return std::nullopt;
    return run_crypt(password, setting);
}

bool is_well_formed_hash(const std::string& text) {
    if (text.empty() || text.find('\0') != std::string::npos) return false;
    const MethodShape* method = nullptr;
    for (const MethodShape& m : kMethodShapes)
        if (text.starts_with(m.prefix)) method = &m;
    if (method == nullptr) return false;
    int verdict = crypt_checksalt(text.c_str());
    if (verdict != CRYPT_SALT_OK && verdict != CRYPT_SALT_METHOD_LEGACY) return false;
    // The hash proper follows the setting (after its last '$'; bcrypt's
    // follows its 22 characters of salt). It is checked by shape and not by
    // running crypt, whose cost the setting itself chooses. A setting alone
    // has too short a tail.
    std::size_t setting_end = text.rfind('$');
    if (setting_end == std::string::npos || setting_end < method->prefix.size() - 1) return false;
    std::string_view tail = std::string_view(text).substr(setting_end + 1);
    return tail.size() == method->tail_length && std::all_of(tail.begin(), tail.end(), is_hash_character);
}

namespace {

constexpr int kMaxGensaltCost = 11;                // libcrypt's highest yescrypt and scrypt cost
constexpr int kDefaultYescryptCost = 5;            // what make_hash uses: one unit of work
constexpr unsigned long kMaxShaRounds = 1000000;   // 200 times libcrypt's default
constexpr unsigned long kShaRoundsPerUnit = 50000;
constexpr int kMaxBcryptCost = 14;

struct MadeSetting {
    std::string field;
    int cost;
};

// The parameter fields libcrypt makes for a method at every cost it takes,
// e.g. "j75" to "jFT" for yescrypt.
std::vector<MadeSetting> settings_made_for(const char* prefix, std::size_t field_length) {
    std::vector<MadeSetting> fields;
    for (int cost = 1; cost <= kMaxGensaltCost; ++cost) {
        char setting[CRYPT_GENSALT_OUTPUT_SIZE] = {};
        if (crypt_gensalt_rn(prefix, cost, nullptr, 0, setting, sizeof setting) == nullptr) continue;
        std::string_view made(setting);
        made.remove_prefix(std::strlen(prefix));
        fields.push_back({std::string(made.substr(0, field_length == 0 ? made.find('$') : field_length)), cost});
    }
    return fields;
}

// The cost at which libcrypt makes that field, or 0 when it makes none.
int cost_of_field(std::string_view rest, std::size_t length, const std::vector<MadeSetting>& made) {
    for (const MadeSetting& m : made)
        if (rest.substr(0, length == 0 ? rest.find('$') : length) == m.field) return m.cost;
    return 0;
}

std::int64_t power_of_two_units(int exponent) {
    return exponent <= 0 ? 1 : std::int64_t{1} << exponent;
}

std::int64_t sha_units(std::string_view h) {
    if (!h.starts_with("$5$rounds=") && !h.starts_with("$6$rounds=")) return 1;
    std::string_view digits = h.substr(10, h.find('$', 10) - 10);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    unsigned long rounds = std::stoul(std::string(digits));
    if (rounds > kMaxShaRounds) return 0;
    return std::max<std::int64_t>(1,
                                  static_cast<std::int64_t>((rounds + kShaRoundsPerUnit - 1) / kShaRoundsPerUnit));
}

}   // namespace

std::int64_t check_work(const std::string& hash) {
    std::string_view h(hash);
    if (h.starts_with("$y$") || h.starts_with("$gy$")) {
        // Never destroyed: the description may be read on a thread of its
        // own while the program exits.
        static const auto& yescrypt = *new std::vector<MadeSetting>(settings_made_for("$y$", 0));
        int cost = cost_of_field(h.substr(h.find('$', 1) + 1), 0, yescrypt);
        return cost == 0 ? 0 : power_of_two_units(cost - kDefaultYescryptCost);
    }
    if (h.starts_with("$7$")) {
        static const auto& scrypt = *new std::vector<MadeSetting>(settings_made_for("$7$", 11));
        int cost = cost_of_field(h.substr(3), 11, scrypt);
        return cost == 0 ? 0 : power_of_two_units(cost - 4);
    }
    if (h.starts_with("$2")) {
        std::size_t cost_at = h.find('$', 1) + 1;
        if (cost_at + 2 > h.size() || !std::isdigit(static_cast<unsigned char>(h[cost_at])) ||
            !std::isdigit(static_cast<unsigned char>(h[cost_at + 1])))
            return 0;
        int cost = (h[cost_at] - '0') * 10 + (h[cost_at + 1] - '0');
        return cost > kMaxBcryptCost ? 0 : power_of_two_units(cost - 8);
    }
    return sha_units(h);
}

bool has_bounded_cost(const std::string& hash) {
    return check_work(hash) > 0;
}

}   // namespace nwcalls
