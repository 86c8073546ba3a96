// crypt(3) through libcrypt's reentrant calls; every work area that held a
// password is wiped before it is released.
#include "hash.h"

#include <crypt.h>

#include <array>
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

// The characters of crypt's base-64 encoding.
constexpr std::string_view kHashAlphabet = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// How long the hash proper is for the methods people use.
struct MethodShape {
    std::string_view prefix;
    std::size_t tail_length;
};
constexpr std::array<MethodShape, 6> kMethodShapes = {{
    {"$y$", 43},
    {"$gy$", 43},
    {"$7$", 43},
    {"$5$", 43},
    {"$6$", 86},
    {"$2b$", 53},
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
    if (crypt_checksalt(text.c_str()) != CRYPT_SALT_OK) return false;
    // The hash proper follows the setting's last '$'. It is checked by shape
    // and not by running crypt, whose cost the setting itself chooses.
    std::size_t setting_end = text.rfind('$');
    if (setting_end == std::string::npos || setting_end < 2) return false;
    std::string_view tail = std::string_view(text).substr(setting_end + 1);
    if (tail.empty() || tail.find_first_not_of(kHashAlphabet) != std::string_view::npos) return false;
    for (const MethodShape& m : kMethodShapes) {
        if (text.starts_with(m.prefix)) return tail.size() == m.tail_length;
    }
    return true;
}

namespace {

constexpr int kMaxGensaltCost = 11;                // libcrypt's highest yescrypt and scrypt cost
constexpr unsigned long kMaxShaRounds = 1000000;   // 200 times libcrypt's default
constexpr int kMaxBcryptCost = 14;

// The parameter fields libcrypt makes for a method at every cost it takes,
// e.g. "j75" to "jFT" for yescrypt.
std::vector<std::string> settings_made_for(const char* prefix, std::size_t field_length) {
    std::vector<std::string> fields;
    for (int cost = 1; cost <= kMaxGensaltCost; ++cost) {
        char setting[CRYPT_GENSALT_OUTPUT_SIZE] = {};
        if (crypt_gensalt_rn(prefix, cost, nullptr, 0, setting, sizeof setting) == nullptr) continue;
        std::string_view made(setting);
        made.remove_prefix(std::strlen(prefix));
        fields.emplace_back(made.substr(0, field_length == 0 ? made.find('$') : field_length));
    }
    return fields;
}

bool field_is_one_of(std::string_view rest, std::size_t length, const std::vector<std::string>& allowed) {
    for (const std::string& field : allowed)
        if (rest.substr(0, length == 0 ? rest.find('$') : length) == field) return true;
    return false;
}

}   // namespace

bool has_bounded_cost(const std::string& hash) {
    std::string_view h(hash);
    if (h.starts_with("$y$") || h.starts_with("$gy$")) {
        static const std::vector<std::string> yescrypt = settings_made_for("$y$", 0);
        return field_is_one_of(h.substr(h.find('$', 1) + 1), 0, yescrypt);
    }
    if (h.starts_with("$7$")) {
        static const std::vector<std::string> scrypt = settings_made_for("$7$", 11);
        return field_is_one_of(h.substr(3), 11, scrypt);
    }
    if (h.starts_with("$2")) {
        std::size_t cost_at = h.find('$', 1) + 1;
        if (cost_at + 2 > h.size()) return false;
        int cost = (h[cost_at] - '0') * 10 + (h[cost_at + 1] - '0');
        return cost >= 0 && cost <= kMaxBcryptCost;
    }
    if (h.starts_with("$5$rounds=") || h.starts_with("$6$rounds=")) {
        std::string_view digits = h.substr(10, h.find('$', 10) - 10);
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        return std::stoul(std::string(digits)) <= kMaxShaRounds;
    }
    return true;   // the other methods have a fixed cost
}

}   // namespace nwcalls
