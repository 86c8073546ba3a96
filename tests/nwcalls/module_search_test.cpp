// Where the directory module's own libraries come from: the system's
// folders, never the working directory of the program that opens it. A
// program run from the build tree (`make run`, the tests) must not load a
// library planted where it was started.
#include <stdio.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "network_fixture.h"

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
    std::string text = nwtest::read_file(m_config);
    text.replace(text.find("attachments = [{ server = \"FS1\" }]"), 35,
                 "attachments = [{ server = \"FS1\" }, { server = \"REALM1\" }]");
    std::ofstream(m_config, std::ios::trunc) << text;
    const std::string planted = m_dir + "/planted";
    ASSERT_EQ(0, ::mkdir(planted.c_str(), 0700));
    for (const char* library : kLibraries)
        std::ofstream(planted + "/" + library) << "not a library\n";

    const std::string command = "cd " + planted + " && " MODULE_PROBE " 2>" + m_dir + "/stderr";
    FILE* out = ::popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    char printed[64] = {};
    if (fgets(printed, sizeof printed, out) == nullptr) printed[0] = '\0';
    ::pclose(out);
    EXPECT_EQ("0x0000\n", std::string(printed)) << nwtest::read_file(m_dir + "/stderr");
}

#endif

}   // namespace
