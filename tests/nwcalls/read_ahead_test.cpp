// The reading ahead of a large description, in fresh processes: whatever
// happens to the file (or to the choice of file) between the library's load
// and its start, the start works on the file in place at the start, and a
// bad one is reported as any start reports it.
#include <stdio.h>
#include <sys/wait.h>

#include <cstdlib>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "network_fixture.h"
#include "read_ahead.h"

namespace {

// The fixture's one server, FS1, whose bindery lists FS1 and then
// `second`, made large enough to be read ahead by a comment at its end.
std::string large(const std::string& second) {
    std::string text = nwtest::kOneServer;
    const std::string bindery = "bindery = [\"FS1\"]";
    text.replace(text.find(bindery), bindery.size(), "bindery = [\"FS1\", \"" + second + "\"]");
    return nwtest::with_hashes(text) + "# " + std::string(nwcalls::kReadAheadBytes, '.') + "\n";
}

// The same, but the bindery is not a list: "servers[1].bindery" is wrong.
std::string large_and_bad() {
    std::string text = large("BROKEN");
    text.replace(text.find("bindery = ["), 11, "bindery = 7 #");
    return text;
}

void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class ReadAheadTest : public nwtest::NetworkTest {
protected:
    // Runs the probe with the description at load written first; standard
    // error goes to m_stderr.
    std::string probe(const std::string& at_load, const std::string& arguments) {
        write(m_config, at_load);
        m_stderr = m_dir + "/stderr";
        std::string command = std::string(READ_AHEAD_PROBE) + " " + arguments + " 2>" + m_stderr;
        FILE* out = ::popen(command.c_str(), "r");
        std::string printed;
        char buffer[256];
        while (out != nullptr && fgets(buffer, sizeof buffer, out) != nullptr)
            printed += buffer;
        if (out != nullptr) ::pclose(out);
        return printed;
    }

    std::string m_stderr;
};

struct Case {
    const char* what;
    std::string at_load;
    const char* how;       // the probe's change before the start, "" for none
    std::string changed;   // what the change puts in place
    std::string printed;   // the start's code, then the bindery's file servers
};

TEST_F(ReadAheadTest, TheStartWorksOnTheFileInPlaceThen) {
    const std::string listed_before = "start 0000\nFS1\nBEFORE\n", listed_after = "start 0000\nFS1\nAFTER_\n";
    const Case cases[] = {
        {"unchanged", large("BEFORE"), "", "", listed_before},
        {"replaced", large("BEFORE"), "replace", large("AFTER_"), listed_after},
        {"overwritten in place, at the same size", large("BEFORE"), "overwrite", large("AFTER_"), listed_after},
        {"pointed at another file", large("BEFORE"), "point", large("AFTER_"), listed_after},
        {"mended", large_and_bad(), "replace", large("AFTER_"), listed_after},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string other = m_dir + "/other.toml";
        write(other, c.changed);
        std::string arguments = *c.how == '\0' ? "" : std::string(c.how) + " " + other + " " + m_config;
        EXPECT_EQ(probe(c.at_load, arguments), c.printed);
        EXPECT_EQ(nwtest::read_file(m_stderr), "");
    }
}

// A file spoilt after the load is reported exactly as at any other start.
TEST_F(ReadAheadTest, AFileSpoiltAfterTheLoadIsReportedAsEver) {
    const std::string bad = m_dir + "/bad.toml";
    write(bad, large_and_bad());
    EXPECT_EQ(probe(large("BEFORE"), "replace " + bad + " " + m_config), "start 88FF\n");
    EXPECT_EQ(nwtest::read_file(m_stderr),
              "nwcalls: " + m_config + ": servers[1].bindery: must be an array of strings\n");
}

// A program that ends while its description is still being read (its
// display missing, say) ends with its own status all the same.
TEST_F(ReadAheadTest, AProgramEndingMeanwhileEndsAsItMeantTo) {
    std::string servers =
        "[workstation]\nhome = \"FS1\"\nlogin = \"GUEST\"\nattachments = [{ server = \"FS1\" }]\n";
    for (int i = 1; i <= 400; ++i)
        servers += "\n[[servers]]\nname = \"FS" + std::to_string(i) +
                   "\"\nusers = [{ name = \"GUEST\", hash = \"" + nwtest::hash_of("DEMO") + "\" }]\n";
    write(m_config, servers);
    // Ending at moments all through the reading.
    for (int delay = 0; delay < 12000; delay += 400) {
        std::string command = "timeout 20 " + std::string(READ_AHEAD_PROBE) + " exit 3 " + std::to_string(delay) +
                              " 2>" + m_dir + "/stderr";
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << "after " << delay << " us: " << nwtest::read_file(m_dir + "/stderr");
        EXPECT_EQ(WEXITSTATUS(status), 3) << "after " << delay << " us: " << nwtest::read_file(m_dir + "/stderr");
    }
}

}   // namespace
