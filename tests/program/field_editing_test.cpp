// The password fields as a user meets them in the real program: a password
// pasted from the desktop's clipboard, and after Try Again, Tab into a
// field and typing replaces what it held, so the retyped password matches;
// letters beyond ASCII from the desktop are upper-cased byte for byte.
#include <gtest/gtest.h>

#include <win16_host.h>

#include "app/state.h"
#include "network_builder.h"
#include "program_fixture.h"

namespace {

void CtrlKey(UINT vk) {
    HeadlessKeyDown(VK_CONTROL);
    HeadlessKeyPress(vk);
    HeadlessKeyUp(VK_CONTROL);
}

// On the demo network: DEMO pasted as the old password, "new" typed twice
// is taken by FS1 and FS3 and refused by FS2, whose report offers Try
// Again; then "newpass1" typed after a Tab into each new-password field.
TEST_F(DemoNetworkTest, AfterTryAgainTabIntoAFieldAndTypingReplacesItsText) {
    RunResult run = RunProgram(options(), {[](Script& s) {
                                               HeadlessSetClipboard("demo");
                                               CtrlKey('V');
                                               s.key(VK_TAB);
                                               s.type("new");
                                               s.key(VK_TAB);
                                               s.type("new");
                                               s.key(VK_RETURN);
                                           },
                                           [](Script& s) {
                                               s.note("old field", s.text(OldPasswordEdit));
                                               s.note("first report", s.alert().text());
                                               s.key(VK_TAB);   // to Try Again
                                               s.key(VK_RETURN);
                                           },
                                           [](Script& s) {
                                               s.note("focus", s.focus());
                                               s.key(VK_TAB);
                                               s.type("newpass1");
                                               s.key(VK_TAB);
                                               s.type("newpass1");
                                           },
                                           [](Script& s) {
                                               s.note("new field", s.text(NewPasswordEdit));
                                               s.note("retype field", s.text(RetypePasswordEdit));
                                               s.key(VK_RETURN);
                                           },
                                           [](Script& s) {
                                               s.note("second report", s.alert().text());
                                               s.key(VK_ESCAPE);
                                           },
                                           Keys({VK_ESCAPE})});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("old field"), "demo");
    EXPECT_EQ(
        run.first("first report"),
        "Password Changed on KELVORA_FS1|Password Too Short on KELVORA_FS2|Password Changed on KELVORA_FS3|");
    EXPECT_EQ(run.first("focus"), "OldPasswordEdit");
    EXPECT_EQ(run.first("new field"), "newpass1");
    EXPECT_EQ(run.first("retype field"), "newpass1");
    // FS1 and FS3 hold NEW by now, and Try Again unselected them; FS2 still
    // takes DEMO and now NEWPASS1.
    EXPECT_EQ(run.first("second report"), "Password Changed on KELVORA_FS2|");
    EXPECT_EQ(run.exit_status, 0);
}

// é (0xE9) is typed and pasted as Latin-1 and upper-cased to É (0xC9) by the
// byte rule; ÿ (0xFF) stays as it is.
TEST(FieldEditing, LettersFromTheDesktopAreUpperCasedByteForByte) {
    TempDir dir;
    NetworkSpec n = SimpleNetwork({"FS1"});
    n.servers[0].users[0].password = "CAF\xC9\xFF";
    RunResult run = RunProgram(n.write(dir), {[](Script& s) {
                                                  HeadlessTypeText("caf\xC3\xA9\xC3\xBF");
                                                  s.key(VK_TAB);
                                                  HeadlessSetClipboard("n\xC3\xA9w");
                                                  CtrlKey('V');
                                                  s.key(VK_TAB);
                                                  s.type("n\xE9w");
                                                  s.key(VK_RETURN);
                                              },
                                              [](Script& s) {
                                                  s.note("report", s.alert().text());
                                                  s.key(VK_RETURN);
                                              }});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("report"), "Password Changed on FS1|");
    EXPECT_EQ(run.exit_status, 0);
}

}   // namespace
