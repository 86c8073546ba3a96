// crypt(3) through libcrypt's reentrant calls; every work area that held a
// password is wiped before it is released.
#include "hash.h"

#include <crypt.h>

#include <array>
#include <cstring>
#include <memory>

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

}   // namespace nwcalls
