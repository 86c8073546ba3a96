// Start-up when the client library cannot start: one alert, then the end.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "program_runner.h"

namespace {

// One way for the user to dismiss the alert, run as the last step of the script.
struct Closer {
    const char* name;
    Step close;
};

void PrintTo(const Closer& c, std::ostream* os) {
    *os << c.name;
}

class FailedStart : public ::testing::TestWithParam<Closer> {};

// Start-up is made to fail by naming a description file that was not written. The first step looks
// at the alert without closing it, and the second, taken from the parameter, closes it.
TEST_P(FailedStart, ShowsOneAlertAndEndsWithStatusZero) {
    TempDir dir;
    RunOptions options;
    options.config_path = dir.file("missing.toml");
    options.state_dir = dir.file("state");
    RunResult run = RunProgram(options, {[](Script& s) {
                                             AlertView alert = s.alert();
                                             s.check(alert.shown, "an alert is up");
                                             s.note("text", alert.text());
                                             s.note("captions", alert.caption_text());
                                             s.note("icon", alert.icon ? "yes" : "no");
                                             // A zero handle means that the failure came before a
                                             // main window existed.
                                             s.note("main window", s.main() != 0 ? "yes" : "no");
                                             s.note("cursor", std::to_string(s.cursor()));
                                             s.note("focused", std::to_string(alert.focused_button));
                                         },
                                         GetParam().close});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("text"), "Cannot Initialize Network");
    EXPECT_EQ(run.first("captions"), "OK");
    EXPECT_EQ(run.first("icon"), "yes");
    EXPECT_EQ(run.first("main window"), "no");
    // The pointer must be the ordinary arrow while the alert waits for an answer.
    EXPECT_EQ(run.first("cursor"), std::to_string(IDC_ARROW));
    // Buttons are counted from 1, as in click_alert_button(1), so this is the OK button, the one
    // that Return and Space act on.
    EXPECT_EQ(run.first("focused"), "1");
    // The second step closes the box; had anything else been shown, the
    // program would have waited again and the script would have ended it.
    EXPECT_EQ(run.steps_run, 2);
    EXPECT_EQ(run.exit_status, 0) << run.stderr_text;
}

// The keys and the mouse must all lead to the same end, so one set of checks serves the four
// cases.
INSTANTIATE_TEST_SUITE_P(Closers, FailedStart,
                         ::testing::Values(Closer{"Return", [](Script& s) { s.key(VK_RETURN); }},
                                           Closer{"Escape", [](Script& s) { s.key(VK_ESCAPE); }},
                                           Closer{"Space", [](Script& s) { s.key(VK_SPACE); }},
                                           Closer{"Click", [](Script& s) { s.click_alert_button(1); }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The fatal-error box: the stop icon and the error number, then the end
// with that number as the status.
TEST(FatalError, ShowsAStopBoxWithTheNumberAndEnds) {
    TempDir dir;
    RunOptions options;
    options.state_dir = dir.path();
    // FatalError ends the process that calls it, so it runs in a child; the script answers its
    // box, and the child's exit status can be read afterwards.
    RunResult run =
        RunInChild(options, [](Script&) { FatalError(kFatalNoMainWindow, "the main window cannot be created"); },
                   {[](Script& s) {
                       AlertView alert = s.alert();
                       s.note("text", alert.text());
                       s.note("icon", alert.icon ? "yes" : "no");
                       s.key(VK_RETURN);
                   }});
    ExpectNoFailures(run);
    // The digit is written out here, while the status below is compared with the constant.
    // Renumbering the constant means changing this text too.
    EXPECT_NE(run.first("text").find("fatal error 2"), std::string::npos) << run.first("text");
    EXPECT_EQ(run.first("icon"), "yes");
    EXPECT_EQ(run.exit_status, kFatalNoMainWindow);
}

}   // namespace
