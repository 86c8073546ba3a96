// Try Again after a partial failure on the shipped demo network: the
// servers already changed are unselected, so that the next Change goes only
// where the first one failed, and the user can select them again.
#include <gtest/gtest.h>

#include "app/state.h"
#include "program_fixture.h"
#include "run_change.h"

namespace {

using kelvora_test::type_change;

// The connection handles of the changes sent since the program started.
std::string changed_servers(const Script& s) {
    std::string names;
    for (const nwcalls::TraceEntry& e : s.calls("NWCHANGEOBJECTPASSWORD"))
        names += std::to_string(e.handle) + " ";
    return names;
}

// The README's own example: GUEST changes DEMO to NEW; KELVORA_FS2 wants at
// least 8 characters. Try Again, then Change as the fields stand.
TEST_F(DemoNetworkTest, TryAgainUnselectsTheChangedServersAndChangeGoesOnlyToTheRest) {
    RunResult run = RunProgram(options(), {[](Script& s) {
                                               s.note("rows", std::to_string(s.list_rows().size()));
                                               s.note("selected before", selection(s));
                                               type_change(s, "DEMO", "NEW");
                                           },
                                           [](Script& s) {
                                               s.note("first report", s.alert().text());
                                               s.click_alert_button(2);
                                           },
                                           [](Script& s) {
                                               s.note("selected after", selection(s));
                                               s.note("focus", s.focus());
                                               s.note("calls before", changed_servers(s));
                                               s.click(ChangeButton);
                                           },
                                           [](Script& s) {
                                               s.note("second report", s.alert().text());
                                               s.note("calls after", changed_servers(s));
                                               s.click_alert_button(2);
                                           },
                                           [](Script& s) {
                                               s.note("selected at last", selection(s));
                                               s.key(VK_ESCAPE);
                                           }});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("rows"), "3");
    EXPECT_EQ(run.first("selected before"), "111");
    EXPECT_EQ(
        run.first("first report"),
        "Password Changed on KELVORA_FS1|Password Too Short on KELVORA_FS2|Password Changed on KELVORA_FS3|");
    EXPECT_EQ(run.first("selected after"), "010") << "only the server still to do stays selected";
    EXPECT_EQ(run.first("focus"), "OldPasswordEdit");
    EXPECT_EQ(run.first("second report"), "Password Too Short on KELVORA_FS2|")
        << "the changed servers are not asked again";
    EXPECT_EQ(run.first("calls before"), "1 2 3 ");
    EXPECT_EQ(run.first("calls after"), "1 2 3 2 ") << "the second Change went to KELVORA_FS2 alone";
    EXPECT_EQ(run.first("selected at last"), "010");
    EXPECT_EQ(run.exit_status, 0);
}

// OK ends the program; and a report without Try Again (everything changed)
// leaves the selection alone when Escape keeps the program running.
TEST_F(DemoNetworkTest, AReportWithoutTryAgainLeavesTheSelection) {
    RunResult run = RunProgram(options(), {[](Script& s) { type_change(s, "DEMO", "LONGENOUGH"); },
                                           [](Script& s) {
                                               s.note("captions", s.alert().caption_text());
                                               s.key(VK_ESCAPE);
                                           },
                                           [](Script& s) {
                                               s.note("selected after", selection(s));
                                               s.key(VK_ESCAPE);
                                           }});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("captions"), "OK");
    EXPECT_EQ(run.first("selected after"), "111");
}

}   // namespace
