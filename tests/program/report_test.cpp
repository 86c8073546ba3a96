// The report through the real program: one whole line per server, whatever
// the servers' names hold, and the description still good for the next run.
#include <gtest/gtest.h>

#include "network_builder.h"
#include "program_fixture.h"
#include "run_change.h"

namespace {

// Eight names of the longest length, full of what TOML, the report's "|"
// syntax or a careless writer could trip over (but no "|" and no control
// character, which the library refuses).
std::vector<std::string> odd_names() {
    std::vector<std::string> names = {
        "S1 \"quoted\" \\back\\slash 'single' '''triple'''",
        "S2 # not a comment [not] {a table} = , . ]]",
        "S3 \"\"\" and ''' and \\n and \\u0041 as text",
        "S4 \xC3\xA9\xC3\xBC\xC3\x9F non-ASCII bytes",
        " S5 with blanks at both ends ",
        "S6 $y$j9T$ looks like a hash ~!@%^&*()_+",
        "S7 <>?/;:`",
        "S8",
    };
    for (std::string& name : names)
        name.resize(47, name[0] == ' ' ? ' ' : '.');
    return names;
}

Step ChangeTo(const std::string& old_password, const std::string& new_password) {
    return [=](Script& s) { kelvora_test::type_change(s, old_password, new_password); };
}

Step LookAndClose() {
    return [](Script& s) {
        AlertView alert = s.alert();
        s.note("text", alert.text());
        s.note("lines", std::to_string(alert.lines.size()));
        s.note("rows", std::to_string(s.list_rows().size()));
        s.key(VK_RETURN);
    };
}

class Report : public ::testing::Test {
protected:
    TempDir m_dir;
};

TEST_F(Report, EightOddNamesGiveEightWholeLines) {
    std::vector<std::string> names = odd_names();
    RunOptions options = SimpleNetwork(names).write(m_dir);
    std::string expected;
    for (const std::string& name : names)
        expected += "Password Changed on " + name + "|";

    RunResult run = RunProgram(options, {ChangeTo("secret", "newpass"), LookAndClose()});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("rows"), "8");
    EXPECT_EQ(run.first("text"), expected);
    EXPECT_EQ(run.first("lines"), "9") << "a line per server and the empty one after the last \"|\"";
    EXPECT_EQ(run.exit_status, 0) << run.stderr_text;

    // The stored change kept the names: the next run starts and changes again.
    RunResult again = RunProgram(options, {ChangeTo("newpass", "newer"), LookAndClose()});
    ExpectNoFailures(again);
    EXPECT_EQ(again.first("text"), expected);
    EXPECT_EQ(again.exit_status, 0) << again.stderr_text;
}

// The longest lines a report can have, eight of them: the box holds each
// whole on a screen of 640 pixels.
TEST_F(Report, LongestLinesFitTheScreenWhole) {
    std::vector<std::string> names = odd_names();
    NetworkSpec network = SimpleNetwork(names);
    std::string expected;
    for (ServerSpec& server : network.servers) {
        server.answer = 0x00DE;
        expected += "Old Password is Incorrect on " + server.name + " 222|";
    }
    RunOptions options = network.write(m_dir);
    options.screen_width = 640;
    options.screen_height = 480;
    RunResult run = RunProgram(options, {ChangeTo("secret", "newpass"),
                                         [](Script& s) {
                                             RECT r;
                                             GetWindowRect(s.top(), &r);
                                             s.check(r.left >= 0 && r.right <= 640, "the box is on the screen");
                                             s.note("text", s.alert().text());
                                             s.key(VK_ESCAPE);
                                         },
                                         [](Script& s) { s.key(VK_ESCAPE); }});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("text"), expected);
}

TEST_F(Report, NameWithABarIsRefusedAtStart) {
    RunResult run = RunProgram(SimpleNetwork({"FS1", "S1|X|Y"}).write(m_dir), {[](Script& s) {
                                   s.note("text", s.alert().text());
                                   s.key(VK_RETURN);
                               }});
    EXPECT_EQ(run.first("text"), "Cannot Initialize Network");
    EXPECT_NE(run.stderr_text.find("\"|\""), std::string::npos) << run.stderr_text;
}

}   // namespace
