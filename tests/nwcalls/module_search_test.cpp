// Where the directory module's own libraries come from: the system's
// folders, never the working directory of the program that opens it. A
// program run from the build tree (`make run`, the tests) must not load a
// library planted where it was started.
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "child_process.h"
#include "network_fixture.h"
#include "text_search.h"

namespace {

#ifdef MODULE_PROBE

// The libraries the module needs, directly or through libldap and libkrb5.
const char* const kLibraries[] = {"libldap-2.5.so.0", "liblber-2.5.so.0",    "libkrb5.so.3",    "libk5crypto.so.3",
                                  "libcom_err.so.2",  "libkrb5support.so.0", "libgnutls.so.30", "libsasl2.so.2"};

class ModuleSearch : public nwtest::NetworkTest {};

TEST_F(ModuleSearch, LibrariesPlantedInTheWorkingDirectoryAreNotLoaded) {
    // The home server is embedded; a realm that cannot be reached makes
    // the start open the module.
    write_description(std::string(nwtest::kOneServer) +
                      "\n[[servers]]\nname = \"REALM1\"\nkind = \"kerberos\"\nrealm = \"R.TEST\"\n"
                      "kdc = \"127.0.0.1:1\"\nconnect_timeout = 0.1\n");
    ASSERT_TRUE(kelvora_test::write_text(
        m_config, kelvora_test::replaced(kelvora_test::read_text(m_config), "attachments = [{ server = \"FS1\" }]",
                                         "attachments = [{ server = \"FS1\" }, { server = \"REALM1\" }]")));
    const std::string planted = m_dir + "/planted";
    ASSERT_EQ(::mkdir(planted.c_str(), 0700), 0);
    for (const char* library : kLibraries)
        std::ofstream(planted + "/" + library) << "not a library\n";

    // The probe prints one line: the start's code.
    kelvora_test::run_child({MODULE_PROBE},
                            {.log = m_dir + "/stderr", .output = m_dir + "/printed", .directory = planted});
    EXPECT_EQ(kelvora_test::read_text(m_dir + "/printed"), "0x0000\n")
        << kelvora_test::read_text(m_dir + "/stderr");
}

#endif

}   // namespace
