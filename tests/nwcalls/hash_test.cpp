// Which stored hashes a description may hold: the methods the README
// lists, each verified by libcrypt, never a setting without its hash, and
// never more hash checks in one change than the bound allows.
#include <crypt.h>

#include <string>

#include "network_fixture.h"

namespace {

using nwtest::NetworkTest;

std::string crypt_of(const std::string& password, const std::string& setting) {
    crypt_data data{};
    const char* out = crypt_rn(password.c_str(), setting.c_str(), &data, sizeof data);
    return out != nullptr ? out : "";
}

std::string setting_for(const char* prefix, unsigned long cost) {
    char setting[CRYPT_GENSALT_OUTPUT_SIZE] = {};
    crypt_gensalt_rn(prefix, cost, nullptr, 0, setting, sizeof setting);
    return setting;
}

std::string one_user(const std::string& user) {
    return "[workstation]\nhome = \"FS1\"\nlogin = \"GUEST\"\nattachments = [{ server = \"FS1\" }]\n"
           "[[servers]]\nname = \"FS1\"\nusers = [" +
           user + "]\n";
}

std::string guest(const std::string& hash, const std::string& more = "") {
    return "{ name = \"GUEST\", hash = \"" + hash + "\"" + more + " }";
}

struct Method {
    const char* name;
    const char* prefix;
    unsigned long cost;
};

const Method kListed[] = {
    {"Yescrypt", "$y$", 0},  {"GostYescrypt", "$gy$", 0}, {"Scrypt", "$7$", 6}, {"Bcrypt2b", "$2b$", 4},
    {"Bcrypt2a", "$2a$", 4}, {"Bcrypt2y", "$2y$", 4},     {"Sha512", "$6$", 0}, {"Sha256", "$5$", 0},
};

class ListedMethod : public NetworkTest, public ::testing::WithParamInterface<Method> {};

void PrintTo(const Method& m, std::ostream* os) {
    *os << m.name;
}

TEST_P(ListedMethod, VerifiesAndRefusesItsSettingAlone) {
    std::string setting = setting_for(GetParam().prefix, GetParam().cost);
    std::string hash = crypt_of("DEMO", setting);
    ASSERT_EQ(hash.rfind(GetParam().prefix, 0), 0u) << hash;
    ASSERT_EQ(start(one_user(guest(hash))), NWE_OK);
    EXPECT_EQ(change("FS1", "GUEST", "WRONG", "NEW"), 0xFF);
    EXPECT_EQ(change("FS1", "GUEST", "DEMO", "NEW"), NWE_OK);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(start(one_user(guest(setting))), NWE_REQUESTER_FAILURE) << "a setting without a hash";
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("not a crypt(3) hash"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Hashes, ListedMethod, ::testing::ValuesIn(kListed),
                         [](const auto& info) { return std::string(info.param.name); });

// Methods libcrypt deprecates as weak are refused, though it verifies them.
TEST_F(NetworkTest, WeakMethodsAreRefused) {
    for (const char* prefix : {"$1$", "", "_", "$md5", "$sha1", "$3$"}) {
        std::string hash = crypt_of("DEMO", setting_for(prefix, 0));
        ASSERT_FALSE(hash.empty()) << prefix;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(start(one_user(guest(hash))), NWE_REQUESTER_FAILURE) << hash;
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("not a crypt(3) hash"), std::string::npos);
    }
}

// A yescrypt hash at libcrypt's highest cost: about 1 GiB and 1.5 s a check.
// Well-formed; it is never checked here, since the description is refused
// for what checking it would cost.
std::string costly_hash(char fill) {
    return setting_for("$y$", 11) + "$" + std::string(43, fill);
}

TEST_F(NetworkTest, CostlyHistoryIsABadDescription) {
    std::string previous = "[";
    for (char fill = 'a'; fill < 'a' + 8; ++fill)
        previous += std::string(fill == 'a' ? "" : ", ") + "\"" + costly_hash(fill) + "\"";
    previous += "]";
    std::string user = guest(costly_hash('z'), ", unique = true, history = 8, previous = " + previous);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(start(one_user(user)), NWE_REQUESTER_FAILURE);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("servers[1].users[1].history: a change would check hashes worth 640 units, more than 66"),
              std::string::npos)
        << said;

    // One such hash alone is one check, and may be.
    EXPECT_EQ(start(one_user(guest(costly_hash('z')))), NWE_OK);
}

// Each server within its bound, but together more than one change may do.
TEST_F(NetworkTest, CostlyChangeAcrossServersIsABadDescription) {
    auto servers = [](int count) {
        std::string text =
            "[workstation]\nhome = \"S1\"\nlogin = \"GUEST\"\nattachments = [{ server = \"S1\" }]\n";
        for (int i = 1; i <= count; ++i)
            text += "[[servers]]\nname = \"S" + std::to_string(i) +
                    "\"\nusers = [{ name = \"GUEST\", hash = \"@DEMO@\", unique = true, history = 64 }]\n";
        return text;
    };
    EXPECT_EQ(start(servers(2)), NWE_OK) << "two full histories of the library's own hashes";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(start(servers(3)), NWE_REQUESTER_FAILURE);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("3 costliest servers would check hashes worth 198 units, more than 132"),
              std::string::npos)
        << said;
}

}   // namespace
