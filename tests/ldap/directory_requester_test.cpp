// Directory servers through the library's seven operations, the workstation
// described in the file that NWCALLS_CONFIG names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "directory_test_support.h"
#include "hash.h"
#include "nwcalls.h"

namespace kelvora_test {
namespace {

// Drives the library's C entry points against three live directory servers and, in one test, an
// embedded home server. The base fixture starts the servers before the test body runs; the test
// may then stop one, and only after that is the TOML description written, NWCALLS_CONFIG pointed
// at it and NWCALLSINIT called, so the library meets the servers as the test left them. Later
// calls use connection handles, which are looked up by name or count from 1 in the order of the
// attachments.
class DirectoryRequester : public ThreeServers {
protected:
    // Writes the description (home FS1, login ALICE, attached to the three
    // servers, FS2 given as gone_uri when set) and starts the library on it.
    NWCCODE start(const std::string& home_uri = "") {
        std::string text =
            "[workstation]\nhome = \"FS1\"\nlogin = \"ALICE\"\n"
            "attachments = [{ server = \"FS1\" }, { server = \"FS2\" }, { server = \"FS3\" }]\n";
        for (int i = 1; i <= 3; ++i) {
            std::string fields = server(i).toml_fields(quick);
            // Only the home entry is replaced; FS2 and FS3 keep the fields of their running
            // servers, so a failed start can be put down to the home address. Appending quick
            // keeps the one-second timeouts for it.
            if (i == 1 && !home_uri.empty()) fields = "uri = \"" + home_uri + "\"\nuser_base = \"ou=x\"\n" + quick;
            text += "\n[[servers]]\nname = \"" + name(i) + "\"\nkind = \"directory\"\n" + fields;
        }
        const std::string path = m_dir.path() + "/network.toml";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before NWCALLSINIT needs it.
        std::ofstream(path) << text;
        setenv("NWCALLS_CONFIG", path.c_str(), 1);
        setenv("XDG_STATE_HOME", m_dir.path().c_str(), 1);
        return NWCALLSINIT(nullptr, nullptr);
    }

    // The names of eight scan calls on handle 1, as the program makes them.
    std::vector<std::string> scan() {
        std::vector<std::string> names;
        // Declared outside the loop because each call gets its address and continues from what the
        // previous one left there. The loop does not stop at a failure: with three servers, five
        // of the eight calls must add nothing, and a name returned after the end would show up in
        // the result.
        NWOBJ_ID scan_id = 0xFFFFFFFF;
        for (int i = 0; i < 8; ++i) {
            char name[NW_MAX_OBJECT_NAME_LEN];
            NWOBJ_TYPE type = 0;
            std::uint8_t properties = 0, flags = 0, security = 0;
            if (NWSCANOBJECT(1, "*", OT_FILE_SERVER, &scan_id, name, &type, &properties, &flags, &security) == 0)
                names.push_back(name);
        }
        return names;
    }

    NWCCODE change(const std::string& server_name, const char* old_password, const char* new_password) {
        NWCONN_HANDLE handle = 0;
        // 0xFFFF stands for a failed lookup and differs from each code the tests expect of a
        // change.
        if (NWGETCONNECTIONHANDLE(server_name.c_str(), 0, &handle, nullptr) != 0) return 0xFFFF;
        return NWCHANGEOBJECTPASSWORD(handle, "ALICE", OT_USER, old_password, new_password);
    }

    TempDir m_dir;
};

TEST_F(DirectoryRequester, ScanAttachAndChangeThroughTheLibrary) {
    ASSERT_EQ(hex(start()), "0x0000");
    char login[NW_MAX_OBJECT_NAME_LEN];
    NWGETCONNECTIONINFORMATION(1, 1, login, nullptr, nullptr, nullptr);
    EXPECT_STREQ(login, "ALICE");
    EXPECT_EQ(scan(), std::vector<std::string>({"FS1", "FS2", "FS3"}));
    for (int i = 1; i <= 3; ++i) {
        NWCONN_HANDLE handle = 0;
        ASSERT_EQ(NWGETCONNECTIONHANDLE(name(i).c_str(), 0, &handle, nullptr), 0) << name(i);
        EXPECT_NE(NWISIDINUSE(handle), 0) << name(i);
    }
    EXPECT_EQ(hex(change("FS1", "ALICE1", "SHORT6")), "0x0000");
    // SHORT6 has six characters: enough for the minimum of 4 on FS1 and FS3, too few for the 8 on
    // FS2.
    EXPECT_EQ(hex(change("FS2", "ALICE1", "SHORT6")), "0x89D8");
    EXPECT_EQ(hex(change("FS3", "ALICE1", "SHORT6")), "0x0000");
    // Binding directly to the server shows that the new password was stored there, which the
    // returned code alone would not.
    EXPECT_TRUE(server(1).can_bind(server(1).user_dn("alice"), "SHORT6"));
}

TEST_F(DirectoryRequester, UnreachableServerIsAttachedButNotInUse) {
    // Must come before start(), which connects.
    server(2).stop();
    ASSERT_EQ(hex(start()), "0x0000");
    NWCONN_HANDLE handle = 0;
    ASSERT_EQ(NWGETCONNECTIONHANDLE("FS2", 0, &handle, nullptr), 0);
    EXPECT_EQ(NWISIDINUSE(handle), 0);
}

// The case-folding extension: an embedded server folds passwords to upper
// case, a directory server takes them as given, also when it is not in use.
TEST_F(DirectoryRequester, EachConnectionTellsWhetherItFoldsCase) {
    const std::optional<std::string> hash = nwcalls::make_hash("DEMO");
    ASSERT_TRUE(hash);
    server(3).stop();
    std::string text =
        "[workstation]\nhome = \"HOME\"\nlogin = \"ALICE\"\n"
        "attachments = [{ server = \"HOME\" }, { server = \"FS2\" }, { server = \"FS3\" }]\n"
        "\n[[servers]]\nname = \"HOME\"\nusers = [{ name = \"ALICE\", hash = \"" +
        *hash + "\" }]\n";
    // Starts at 2 because the embedded HOME takes the first place, and so handle 1.
    for (int i = 2; i <= 3; ++i)
        text += "\n[[servers]]\nname = \"" + name(i) + "\"\nkind = \"directory\"\n" + server(i).toml_fields(quick);
    const std::string path = m_dir.path() + "/network.toml";
    std::ofstream(path) << text;
    setenv("NWCALLS_CONFIG", path.c_str(), 1);
    ASSERT_EQ(hex(NWCALLSINIT(nullptr, nullptr)), "0x0000");
    const std::uint8_t expected[] = {1, 0, 0};   // HOME, FS2, FS3 (not in use)
    for (NWCONN_HANDLE handle = 1; handle <= 3; ++handle) {
        // 7 is neither of the expected answers, so a call that succeeds without writing the flag
        // is noticed.
        std::uint8_t folds = 7;
        EXPECT_EQ(hex(NWGETPASSWORDCASEFOLDING(handle, &folds)), "0x0000") << handle;
        EXPECT_EQ(folds, expected[handle - 1]) << handle;
    }
    std::uint8_t folds = 7;
    // 4 and 0 lie just outside the valid handles 1 to 3; the check for 7 below shows that a
    // refused call leaves the output alone.
    EXPECT_EQ(hex(NWGETPASSWORDCASEFOLDING(4, &folds)), hex(NWE_INVALID_CONNECTION));
    EXPECT_EQ(hex(NWGETPASSWORDCASEFOLDING(0, &folds)), hex(NWE_INVALID_CONNECTION));
    EXPECT_EQ(folds, 7);
    EXPECT_EQ(hex(NWGETPASSWORDCASEFOLDING(1, nullptr)), hex(NWE_PARAM_INVALID));
}

TEST_F(DirectoryRequester, UnreachableHomeServerFailsTheStart) {
    EXPECT_NE(start("ldap://127.0.0.1:" + std::to_string(free_loopback_port()) + "/"), 0);
}

}   // namespace
}   // namespace kelvora_test
