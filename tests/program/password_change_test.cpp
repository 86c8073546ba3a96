// The password change through the real program on the embedded network:
// what reaches the library, the report, the focus afterwards, the end.
#include <gtest/gtest.h>

#include <crypt.h>

#include <toml++/toml.h>
#include <win16_host.h>

#include "app/state.h"
#include "network_builder.h"
#include "program_fixture.h"

namespace {

// Each test here writes a small network description into a temporary directory, hands it to
// RunProgram with a list of steps, and checks afterwards what those steps noted. The steps act on
// the running program (typing, pressing keys, reading the alert) and store what they see under
// string keys, which run.first and run.all read back once the run is over. Order matters: an alert
// can be inspected only after the step that raised it and before the key or click that closes it,
// and the last step normally has to end the program.
Step Press(UINT vk) {
    return [vk](Script& s) { s.key(vk); };
}

// Notes the alert, the calls that reached the library and the pointer.
Step LookAtAlert() {
    // This only looks and leaves the alert open, so the caller must close it, either in the same
    // step through Then or in the step after.
    return [](Script& s) {
        AlertView alert = s.alert();
        s.note("shown", alert.shown ? "yes" : "no");
        s.note("text", alert.text());
        s.note("captions", alert.caption_text());
        s.note("icon", alert.icon ? "yes" : "no");
        s.note("cursor", std::to_string(s.cursor()));
        // One note per call, in the order of the calls, such as "1 GUEST" for handle 1, or "1
        // GUEST empty" for an empty new password. When nothing was sent there is no note at all,
        // which the tests see as an empty run.all("change").
        for (const nwcalls::TraceEntry& call : s.calls("NWCHANGEOBJECTPASSWORD"))
            s.note("change",
                   std::to_string(call.handle) + " " + call.name + (call.new_password_empty ? " empty" : ""));
    };
}

// The fields and the focus exist only while the program runs, so this has to come before the
// Escape that ends it, and after the alert has been closed.
Step NoteAfter() {
    return [](Script& s) {
        s.note("focus after", s.focus());
        s.note("old field", s.text(OldPasswordEdit));
        s.note("new field", s.text(NewPasswordEdit));
        s.note("retype field", s.text(RetypePasswordEdit));
        s.note("alert after", s.alert().shown ? "yes" : "no");
    };
}

// The second server wants at least 8 characters, so a new password such as "short", with 5, is
// taken by FS1 and refused by FS2 in the same change.
NetworkSpec two_servers() {
    NetworkSpec n = SimpleNetwork({"FS1", "FS2"});
    n.servers[1].users[0].min_length = 8;
    return n;
}

class PasswordChange : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so a password changed in one test's
    // network.toml is never seen by another.
    TempDir m_dir;
};

TEST_F(PasswordChange, NoUserNameIsRefusedBeforeAnythingIsSent) {
    NetworkSpec n = SimpleNetwork({"FS1"});
    n.login.clear();
    // Return closes the alert in a step of its own, so that NoteAfter, one step later, sees where
    // the program put the focus.
    RunResult run =
        RunProgram(n.write(m_dir), {Fill("secret", "new", "new"), Press(VK_RETURN), LookAtAlert(),
                                    Then(Press(VK_RETURN), [](Script&) {}), Then(NoteAfter(), Press(VK_ESCAPE))});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("text"), "You must select a user !");
    EXPECT_EQ(run.first("icon"), "yes");
    EXPECT_EQ(run.first("captions"), "OK");
    EXPECT_TRUE(run.all("change").empty());
    EXPECT_EQ(run.first("focus after"), "UserNameLabel");
    EXPECT_EQ(run.first("alert after"), "no");
    EXPECT_EQ(run.exit_status, 0);
}

// A password is upper-cased on its way to the server, so these two would end up the same there;
// the program still compares the fields as typed and sends nothing.
TEST_F(PasswordChange, RetypedInAnotherCaseIsAMismatch) {
    RunResult run = RunProgram(SimpleNetwork({"FS1"}).write(m_dir),
                               {Fill("secret", "newpass", "NEWPASS"), Press(VK_RETURN), LookAtAlert(),
                                Press(VK_RETURN), Then(NoteAfter(), Press(VK_ESCAPE))});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("text"), "    The New Password Has|Not Been Retyped Correctly");
    EXPECT_EQ(run.first("icon"), "yes");
    // The arrow shows that no other pointer shape is left over while the alert is up.
    EXPECT_EQ(run.first("cursor"), std::to_string(IDC_ARROW));
    EXPECT_TRUE(run.all("change").empty());
    EXPECT_EQ(run.first("focus after"), "NewPasswordEdit");
    EXPECT_EQ(run.first("new field"), "newpass");
    EXPECT_EQ(run.first("retype field"), "NEWPASS");
    EXPECT_EQ(run.exit_status, 0);
}

// Two empty fields agree with each other, so the retype check passes and the change goes out with
// an empty new password instead of being refused.
TEST_F(PasswordChange, BothNewFieldsEmptySendsAnEmptyPassword) {
    RunResult run = RunProgram(SimpleNetwork({"FS1"}).write(m_dir),
                               {Fill("secret", "", ""), Press(VK_RETURN), Then(LookAtAlert(), Press(VK_RETURN))});
    ExpectNoFailures(run);
    EXPECT_EQ(run.all("change"), std::vector<std::string>{"1 GUEST empty"});
    EXPECT_EQ(run.first("text"), "Password Changed on FS1|");
    EXPECT_EQ(run.first("captions"), "OK");
    EXPECT_EQ(run.exit_status, 0);
}

TEST_F(PasswordChange, OldPasswordKeepsItsTrailingBlankAndIsUpperCased) {
    NetworkSpec n = SimpleNetwork({"FS1"});
    // The stored password ends in a blank. Typing "secret " matches it only if the letters are
    // upper-cased and the blank is kept; were it trimmed like the login name, FS1 would turn the
    // change down.
    n.servers[0].users[0].password = "SECRET ";
    n.login = " guest ";   // the name is trimmed and upper-cased before it is sent
    RunResult run = RunProgram(n.write(m_dir), {Fill("secret ", "newer", "newer"), Press(VK_RETURN),
                                                Then(LookAtAlert(), Press(VK_RETURN))});
    ExpectNoFailures(run);
    EXPECT_EQ(run.all("change"), std::vector<std::string>{"1 GUEST"});
    EXPECT_EQ(run.first("text"), "Password Changed on FS1|");
    EXPECT_EQ(run.exit_status, 0);
}

// Only the sign of exit_status steers the test: a negative value adds a step after the report and
// the checks on focus and field. When the program ends at the report, focus is not looked at.
struct ReportCase {
    const char* name;
    Step close;          // how the report is closed
    int exit_status;     // -1: the program goes on
    const char* focus;   // where the focus is afterwards, when it goes on
};

// GoogleTest picks this up by its name and prints the case as its name in messages, not as raw
// bytes.
void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

class PartialFailure : public PasswordChange, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(PartialFailure, ReportsEachServerAndOffersTryAgain) {
    const ReportCase& c = GetParam();
    std::vector<Step> steps{Fill("secret", "short", "short"), Press(VK_RETURN), Then(LookAtAlert(), c.close)};
    // A closer that ends the program leaves nothing for a further step to act on, so this one is
    // added only when the program goes on. It also ends such a run, with Escape.
    if (c.exit_status < 0) steps.push_back(Then(NoteAfter(), Press(VK_ESCAPE)));
    RunResult run = RunProgram(two_servers().write(m_dir), steps);
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("text"), "Password Changed on FS1|Password Too Short on FS2|");
    // One failed server is enough for the second button, even though FS1 took the change.
    EXPECT_EQ(run.first("captions"), "OK | Try Again");
    EXPECT_EQ(run.first("icon"), "no");
    // FS1 is asked first and FS2 after it, once each.
    EXPECT_EQ(run.all("change"), (std::vector<std::string>{"1 GUEST", "2 GUEST"}));
    EXPECT_EQ(run.exit_status, 0);
    if (c.exit_status < 0) {
        EXPECT_EQ(run.first("focus after"), c.focus);
        EXPECT_EQ(run.first("old field"), "secret");   // the fields keep what was typed
        // Fill, Return and the look at the report make three steps, and the one after the report
        // makes four. A count of three in the other branch shows that closing with OK really ended
        // the run.
        EXPECT_EQ(run.steps_run, 4);
    } else {
        EXPECT_EQ(run.steps_run, 3);
    }
}

// Button 2 is "Try Again", the second caption. Escape has the same effect as that button, while
// Return takes OK and ends the program.
INSTANTIATE_TEST_SUITE_P(Closers, PartialFailure,
                         ::testing::Values(ReportCase{"OkEnds", Press(VK_RETURN), 0, ""},
                                           ReportCase{"TryAgainGoesOn", [](Script& s) { s.click_alert_button(2); },
                                                      -1, "OldPasswordEdit"},
                                           ReportCase{"EscapeGoesOn", Press(VK_ESCAPE), -1, "OldPasswordEdit"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PasswordChange, SuccessEverywhereOffersOnlyOkAndEscapeGoesOn) {
    RunResult run = RunProgram(SimpleNetwork({"FS1", "FS2", "FS3"}).write(m_dir),
                               {Fill("secret", "newpass", "newpass"), Press(VK_RETURN),
                                Then(LookAtAlert(), Press(VK_ESCAPE)), Then(NoteAfter(), [](Script& s) {
                                    s.note("change face", s.text(ChangeButton));
                                    s.key(VK_ESCAPE);
                                })});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("text"), "Password Changed on FS1|Password Changed on FS2|Password Changed on FS3|");
    EXPECT_EQ(run.first("captions"), "OK");
    // Escape in the report gives 2: the program goes on. The focus went with
    // the report; the loop puts it into the old-password field, and the
    // Change button keeps the one-picture face of its released picture.
    EXPECT_EQ(run.first("alert after"), "no");
    EXPECT_EQ(run.first("focus after"), "OldPasswordEdit");
    EXPECT_EQ(run.first("change face").find(','), std::string::npos) << run.first("change face");
    EXPECT_EQ(run.exit_status, 0);
}

TEST_F(PasswordChange, NoRowSelectedSendsNothingAndOkEnds) {
    RunResult run =
        RunProgram(SimpleNetwork({"FS1", "FS2"}).write(m_dir),
                   {[](Script& s) {
                        // The number of rows sets the number of clicks. With two rows they land 9
                        // and 25 pixels below the top of the list, inside the first and the second
                        // line.
                        std::vector<std::string> rows = s.list_rows();
                        RECT r;
                        GetWindowRect(ServerList, &r);
                        // One click per row toggles it off (rows are one line high).
                        for (size_t i = 0; i < rows.size(); ++i)
                            HeadlessClick(r.left + 20, r.top + 9 + 16 * int(i));
                        // Nothing was typed, and two empty new passwords agree, so the change gets
                        // as far as a report, which then has no server to name.
                        s.click(ChangeButton);
                    },
                    Then(LookAtAlert(), [](Script& s) { s.note("rows", std::to_string(s.list_rows().size())); }),
                    Press(VK_RETURN)});
    ExpectNoFailures(run);
    // An empty text could also mean that no box came up, so the box itself is checked as well.
    EXPECT_EQ(run.first("shown"), "yes");
    EXPECT_EQ(run.first("text"), "");
    EXPECT_EQ(run.first("captions"), "OK");
    EXPECT_TRUE(run.all("change").empty());
    EXPECT_EQ(run.exit_status, 0);
}

TEST_F(PasswordChange, OnlyAttachedSelectedServersAreChangedEachUnderItsName) {
    NetworkSpec n = SimpleNetwork({"FS1", "FS2", "FS3", "FS4"});
    // Without FS2 the list has three rows, FS1, FS3 and FS4, so FS4 is row 2 and not row 3.
    n.attachments[1].in_use = false;   // FS2 lies between attached servers, unattached
    RunResult run = RunProgram(n.write(m_dir), {[](Script&) {
                                                    // Deselect the last row (FS4).
                                                    RECT r;
                                                    GetWindowRect(ServerList, &r);
                                                    // Row 2 is hit at 9 + 16 * 2 = 41 pixels below the
                                                    // top of the list.
                                                    HeadlessClick(r.left + 20, r.top + 9 + 16 * 2);
                                                },
                                                Then(
                                                    [](Script& s) {
                                                        s.note("selection", std::to_string(s.list_selection()[2]));
                                                        // Fill types from the old-password field onwards, so
                                                        // the focus has to be put there after the click in
                                                        // the list.
                                                        SetFocus(OldPasswordEdit);
                                                    },
                                                    Fill("secret", "x", "x")),
                                                Press(VK_RETURN), Then(LookAtAlert(), Press(VK_RETURN))});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("selection"), "0");
    EXPECT_EQ(run.first("text"), "Password Changed on FS1|Password Changed on FS3|");
    // FS3's connection is handle 3 (FS2's attachment is handle 2).
    EXPECT_EQ(run.all("change"), (std::vector<std::string>{"1 GUEST", "3 GUEST"}));
    EXPECT_EQ(run.exit_status, 0);
}

TEST_F(PasswordChange, ServerLostAfterStartUpGetsALineOfItsOwn) {
    NetworkSpec n = SimpleNetwork({"FS1", "FS2", "FS3"});
    // The attachment still exists when the program starts, so FS2 gets a row and is selected; the
    // loss shows only when the change is made. The servers after it are still served, and its line
    // keeps its place in the report.
    n.attachments[1].drops_after_start = true;
    RunResult run = RunProgram(n.write(m_dir), {Fill("secret", "newpass", "newpass"), Press(VK_RETURN),
                                                Then(LookAtAlert(), Press(VK_RETURN))});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("text"),
              "Password Changed on FS1|Workstation Is No Longer Attached to FS2|Password Changed on FS3|");
    EXPECT_EQ(run.first("captions"), "OK | Try Again");
    // Nothing went to FS2, and nothing went over another server's connection.
    EXPECT_EQ(run.all("change"), (std::vector<std::string>{"1 GUEST", "3 GUEST"}));
}

// The line is given without the closing "|", which the test adds.
struct AnswerCase {
    int answer;
    const char* line;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.answer;
}

class FixedAnswers : public PasswordChange, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(FixedAnswers, LowByteOfTheServersAnswerPicksTheLine) {
    NetworkSpec n = SimpleNetwork({"FS1", "FS2"});
    // FS1 keeps its normal behaviour, so its success line comes first whatever FS2 answers.
    n.servers[1].answer = GetParam().answer;
    RunResult run = RunProgram(n.write(m_dir), {Fill("secret", "newpass", "newpass"), Press(VK_RETURN),
                                                Then(LookAtAlert(), Press(VK_RETURN))});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("text"), std::string("Password Changed on FS1|") + GetParam().line + "|");
    // Success is judged by the low byte alone: 0x8900 & 0xFF is 0, so only OK is offered, while
    // 0x89F0 leaves 0xF0 and brings the second button.
    EXPECT_EQ(run.first("captions"), (GetParam().answer & 0xFF) ? "OK | Try Again" : "OK");
}

// An answer with no wording of its own falls to the "Old Password is Incorrect" line, which ends
// in the low byte in decimal: 0x00DE gives 222. Test names use the whole answer in decimal, so
// 0x8900 becomes Answer35072.
INSTANTIATE_TEST_SUITE_P(Answers, FixedAnswers,
                         ::testing::Values(AnswerCase{0x00DE, "Old Password is Incorrect on FS2 222"},
                                           AnswerCase{0x0001, "Old Password is Incorrect on FS2 1"},
                                           AnswerCase{0x8900, "Password Changed on FS2"},
                                           AnswerCase{0x00FE, "Bindery Is Locked on FS2"},
                                           AnswerCase{0x89F0, "Wildcard's Are Invalid on FS2"}),
                         [](const auto& info) { return "Answer" + std::to_string(info.param.answer); });

TEST_F(PasswordChange, RulesOfEachServerDecideItsLine) {
    NetworkSpec n = SimpleNetwork({"FS1", "FS2", "FS3", "FS4"});
    n.servers[1].users[0].may_change = false;
    // Renaming the only user set up here means that GUEST is unknown on FS3, while the other
    // servers still have that name.
    n.servers[2].users[0].name = "SOMEONE";
    n.servers[3].locked = true;
    RunResult run = RunProgram(n.write(m_dir), {Fill("secret", "newpass", "newpass"), Press(VK_RETURN),
                                                Then(LookAtAlert(), Press(VK_RETURN))});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("text"),
              "Password Changed on FS1|You Do Not Have Proper Access on FS2|User Is Not Valid on FS3|"
              "Bindery Is Locked on FS4|");
}

// Whether the stored hash of GUEST on the server verifies the password.
bool verifies(const std::string& description, const std::string& server, const std::string& password) {
    toml::table root;
    try {
        root = toml::parse(description);
    } catch (const toml::parse_error&) {
        // A description that cannot be parsed counts as not verified. A false result therefore
        // proves little by itself, which is why the caller also expects true for the new password.
        return false;
    }
    const toml::array* servers = root["servers"].as_array();
    if (servers == nullptr) return false;
    for (const toml::node& s : *servers) {
        // Entries that are not tables, or whose name is absent or different, are passed over until
        // the server is found.
        if (s.as_table() == nullptr || (*s.as_table())["name"].value_or(std::string()) != server) continue;
        const toml::array* users = (*s.as_table())["users"].as_array();
        if (users == nullptr || users->empty() || users->front().as_table() == nullptr) return false;
        // Only the first user is looked at, so this works for networks whose first user is GUEST.
        std::string hash = (*users->front().as_table())["hash"].value_or(std::string());
        crypt_data data{};
        // The stored hash serves as the setting, so crypt_rn uses the same method and salt and
        // gives back the same string exactly when the password fits. It returns null when it
        // fails, so that is tested before the comparison.
        const char* made = crypt_rn(password.c_str(), hash.c_str(), &data, sizeof data);
        return made != nullptr && hash == made;
    }
    return false;
}

TEST_F(PasswordChange, ChangedPasswordsHoldOnTheNextRun) {
    RunOptions options = SimpleNetwork({"FS1", "FS2"}).write(m_dir);
    // All three runs share one options value and so one network.toml; each starts from what the
    // run before it stored.
    RunResult first = RunProgram(
        options, {Fill("secret", "newpass", "newpass"), Press(VK_RETURN), Then(LookAtAlert(), Press(VK_RETURN))});
    ExpectNoFailures(first);
    EXPECT_EQ(first.first("text"), "Password Changed on FS1|Password Changed on FS2|");
    std::string stored = m_dir.read("network.toml");
    // Neither password may stand in the file as plain text; they are looked for in upper case
    // because that is the form the servers get.
    EXPECT_EQ(stored.find("SECRET"), std::string::npos);
    EXPECT_EQ(stored.find("NEWPASS"), std::string::npos);
    for (const char* server : {"FS1", "FS2"}) {
        EXPECT_TRUE(verifies(stored, server, "NEWPASS")) << server;
        EXPECT_FALSE(verifies(stored, server, "SECRET")) << server;
    }

    // The old password must now be refused. Being refused, this run leaves "newpass" in force,
    // which the next run depends on.
    RunResult old_again = RunProgram(
        options, {Fill("secret", "other", "other"), Press(VK_RETURN), Then(LookAtAlert(), Press(VK_RETURN))});
    EXPECT_EQ(old_again.first("text"), "Invalid Password on FS1|Invalid Password on FS2|");
    RunResult new_now = RunProgram(
        options, {Fill("newpass", "other", "other"), Press(VK_RETURN), Then(LookAtAlert(), Press(VK_RETURN))});
    EXPECT_EQ(new_now.first("text"), "Password Changed on FS1|Password Changed on FS2|");
}

TEST_F(PasswordChange, FailedWriteKeepsTheOldFileAndIsReported) {
    RunOptions options = SimpleNetwork({"FS1"}).write(m_dir);
    std::string before = m_dir.read("network.toml");
    // The description is larger than 16 bytes, so storing the change fails. The user sees the same
    // line as for a locked server, and the file must stay exactly as it was read before the run.
    options.file_size_limit = 16;   // nothing bigger than this can be written
    RunResult run = RunProgram(
        options, {Fill("secret", "newpass", "newpass"), Press(VK_RETURN), Then(LookAtAlert(), Press(VK_RETURN))});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("text"), "Bindery Is Locked on FS1|");
    EXPECT_EQ(run.first("captions"), "OK | Try Again");
    EXPECT_EQ(m_dir.read("network.toml"), before);
}

}   // namespace
