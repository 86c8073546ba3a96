// Which description the requester starts from: NWCALLS_CONFIG, the user's
// configuration, the system's folders, the demo copy.
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "description_search.h"
#include "network_fixture.h"

namespace {

// A one-server description whose login tells which file was read.
std::string description_of(const std::string& login) {
    std::string text = nwtest::kOneServer;
    text.replace(text.find("\"GUEST\""), 7, "\"" + login + "\"");
    return text;
}

struct SearchCase {
    const char* name;
    // Folder names under the test's folder, or the variable unset (nullptr).
    const char* nwcalls_config;       // a file name
    const char* xdg_config_home;      // may be relative, to show it is ignored
    const char* xdg_config_dirs;      // colon-separated; "@" stands for the test's folder
    std::vector<const char*> files;   // kelvora-lite/network.toml written under these folders
    const char* expected_login;       // the description's login; "" for the demo network
};

const SearchCase kSearchCases[] = {
    {"EnvironmentFirst", "mine.toml", "home-config", "@/sys1", {"home-config", "sys1"}, "MINE"},
    {"UserConfiguration", nullptr, "@/home-config", "@/sys1", {"home-config", "sys1"}, "HOME_CONFIG"},
    {"DotConfigWithoutVariable", nullptr, nullptr, "@/sys1", {"home/.config", "sys1"}, "HOME__CONFIG"},
    {"RelativeConfigHomeIgnored",
     nullptr,
     "home-config",
     "@/sys1",
     {"home/.config", "home-config"},
     "HOME__CONFIG"},
    {"FirstSystemFolder", nullptr, "@/home-config", "@/sys1:@/sys2", {"sys1", "sys2"}, "SYS1"},
    {"LaterSystemFolder", nullptr, "@/home-config", "relative:@/sys1:@/sys2", {"sys2"}, "SYS2"},
    {"DemoWhenNoneFound", nullptr, "@/home-config", "@/sys1", {}, ""},
};

class DescriptionSearch : public nwtest::NetworkTest, public ::testing::WithParamInterface<SearchCase> {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        const char* home = std::getenv("HOME");
        if (home != nullptr) m_home = home;
        ::setenv("HOME", (m_dir + "/home").c_str(), 1);
        ::unsetenv("NWCALLS_CONFIG");
    }
    void TearDown() override {
        if (m_home) ::setenv("HOME", m_home->c_str(), 1);
        NetworkTest::TearDown();
    }

    // "@" in a variable's value stands for the test's folder.
    void set_or_unset(const char* variable, const char* value) {
        if (value == nullptr) {
            ::unsetenv(variable);
            return;
        }
        std::string text = value;
        for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + m_dir.size()))
            text.replace(at, 1, m_dir);
        ::setenv(variable, text.c_str(), 1);
    }

    // Writes a description under folder, its login named after the folder.
    void write_under(const std::string& folder) {
        std::string login;
        for (char c : folder)
            login += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(c)) : '_';
        std::filesystem::create_directories(m_dir + "/" + folder + "/kelvora-lite");
        std::ofstream(m_dir + "/" + folder + "/kelvora-lite/network.toml")
            << nwtest::with_hashes(description_of(login));
    }

    std::optional<std::string> m_home;
};

TEST_P(DescriptionSearch, StartsFromTheFirstThatExists) {
    const SearchCase& c = GetParam();
    for (const char* folder : c.files)
        write_under(folder);
    if (c.nwcalls_config != nullptr) {
        std::ofstream(m_dir + "/" + c.nwcalls_config) << nwtest::with_hashes(description_of("MINE"));
        ::setenv("NWCALLS_CONFIG", (m_dir + "/" + c.nwcalls_config).c_str(), 1);
    }
    set_or_unset("XDG_CONFIG_HOME", c.xdg_config_home);
    set_or_unset("XDG_CONFIG_DIRS", c.xdg_config_dirs);

    ASSERT_EQ(NWCALLSINIT(nullptr, nullptr), NWE_OK);
    if (c.expected_login[0] == '\0') {
        EXPECT_EQ(nwcalls::requester().login(), "GUEST");
        EXPECT_EQ(handle_of("KELVORA_FS1"), 1);
        EXPECT_TRUE(std::filesystem::exists(m_dir + "/state/kelvora-lite/network.toml"));
    } else {
        EXPECT_EQ(nwcalls::requester().login(), c.expected_login);
        EXPECT_FALSE(std::filesystem::exists(m_dir + "/state/kelvora-lite/network.toml"));
    }
}

INSTANTIATE_TEST_SUITE_P(Order, DescriptionSearch, ::testing::ValuesIn(kSearchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A user's description that is there but broken ends the start: a system
// description or the demo network in its place would hide the mistake.
TEST_F(DescriptionSearch, BrokenUserDescriptionIsNotPassedOver) {
    write_under("sys1");
    std::filesystem::create_directories(m_dir + "/home-config/kelvora-lite");
    std::ofstream(m_dir + "/home-config/kelvora-lite/network.toml") << "not toml [";
    set_or_unset("XDG_CONFIG_HOME", "@/home-config");
    set_or_unset("XDG_CONFIG_DIRS", "@/sys1");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(NWCALLSINIT(nullptr, nullptr), NWE_REQUESTER_FAILURE);
    std::string stderr_text = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(stderr_text.find(m_dir + "/home-config/kelvora-lite/network.toml"), std::string::npos)
        << stderr_text;
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/state/kelvora-lite/network.toml"));
}

// A change is stored in the file found, through a link where it points.
TEST_F(DescriptionSearch, ChangeIsStoredInTheUserDescription) {
    write_under("real");
    std::filesystem::create_directories(m_dir + "/home-config/kelvora-lite");
    std::filesystem::create_symlink(m_dir + "/real/kelvora-lite/network.toml",
                                    m_dir + "/home-config/kelvora-lite/network.toml");
    set_or_unset("XDG_CONFIG_HOME", "@/home-config");
    ASSERT_EQ(NWCALLSINIT(nullptr, nullptr), NWE_OK);
    ASSERT_EQ(change("FS1", "GUEST", "DEMO", "NEWPASS1"), NWE_OK);
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir + "/home-config/kelvora-lite/network.toml"));
    std::string stored = kelvora_test::read_text(m_dir + "/real/kelvora-lite/network.toml");
    EXPECT_EQ(stored.find(nwtest::hash_of("DEMO")), std::string::npos);
}

TEST(DescriptionCandidates, SystemFolderDefaultsToEtcXdg) {
    ::unsetenv("XDG_CONFIG_DIRS");
    std::vector<std::string> candidates = nwcalls::description_candidates();
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates.back(), "/etc/xdg/kelvora-lite/network.toml");
    ::setenv("XDG_CONFIG_DIRS", "", 1);
    EXPECT_EQ(nwcalls::description_candidates().back(), "/etc/xdg/kelvora-lite/network.toml");
    ::unsetenv("XDG_CONFIG_DIRS");
}

}   // namespace
