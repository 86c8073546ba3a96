// The keyboard alone: F1 opens Help wherever the focus is, Alt+S reaches
// the server list (which Tab passes by), the arrow keys and Space pick the
// servers a change goes to, and keys that give no command still reach the
// fields as before.
#include <gtest/gtest.h>

#include <win16_host.h>

#include "app/state.h"
#include "program_fixture.h"

namespace {

// Alt+S as a desktop gives it: the keys, and the character the letter key
// makes (which must not land in a field).
void alt_s(Script&) {
    HeadlessKeyDown(VK_MENU);
    HeadlessType("s");
    HeadlessKeyUp(VK_MENU);
}

// The number of characters in Old, New and Retype Password.
std::string lengths() {
    std::string out;
    for (HWND field : {OldPasswordEdit, NewPasswordEdit, RetypePasswordEdit})
        out += std::to_string(GetWindowTextLength(field));
    return out;
}

// A run of keys and what the user then sees, noted under the keys' name.
struct Checked {
    const char* what;
    Step keys;
    const char* expected;
};
using Look = std::string (*)(const Script&);

void add_checked(std::vector<Step>& steps, const std::vector<Checked>& checks, Look look) {
    for (const Checked& c : checks) {
        steps.push_back(c.keys);
        steps.push_back([what = c.what, look](Script& s) { s.note(what, look(s)); });
    }
}

void expect_checked(const RunResult& run, const std::vector<Checked>& checks) {
    for (const Checked& c : checks)
        EXPECT_EQ(run.first(c.what), c.expected) << "after " << c.what;
}

std::string focus(const Script& s) {
    return s.focus();
}

TEST_F(DemoNetworkTest, F1ShowsTheBoxTheHelpButtonShowsAndItNamesTheKeys) {
    RunResult run = RunProgram(options(), {[](Script& s) { s.click(s.control(kHelpButtonId)); },
                                           [](Script& s) {
                                               s.note("from the button", s.alert().text());
                                               s.key(VK_RETURN);
                                           },
                                           Keys({VK_F1}),
                                           [](Script& s) {
                                               s.note("from F1", s.alert().text());
                                               s.note("captions", s.alert().caption_text());
                                               s.key(VK_RETURN);
                                           },
                                           Keys({VK_ESCAPE})});
    ExpectNoFailures(run);
    ASSERT_FALSE(run.first("from F1").empty()) << "F1 showed no box";
    EXPECT_EQ(run.first("from F1"), run.first("from the button"));
    EXPECT_EQ(run.first("captions"), "OK");
    for (const char* named : {"F1 shows this help", "Alt+S goes to the list", "Space toggles one"})
        EXPECT_NE(run.first("from F1").find(named), std::string::npos) << named;
    EXPECT_EQ(run.exit_status, 0);
}

struct Place {
    const char* name;   // where the focus is, as Script::focus() names it
    Step reach;         // the keys that take it there from Old Password
};

void PrintTo(const Place& p, std::ostream* os) {
    *os << p.name;
}

class F1In : public DemoNetworkTest, public ::testing::WithParamInterface<Place> {};

// Help comes up, changes nothing, and when it closes the focus is back where
// it was and typing goes on there.
TEST_P(F1In, OpensHelpAndTheFocusComesBack) {
    RunResult run =
        RunProgram(options(), {GetParam().reach,
                               [](Script& s) {
                                   s.note("before", s.focus());
                                   s.key(VK_F1);
                               },
                               [](Script& s) {
                                   AlertView help = s.alert();
                                   s.note("help", help.shown && help.lines.size() > 2 ? "up" : "none");
                                   s.key(VK_RETURN);
                               },
                               [](Script& s) {
                                   s.note("after", s.focus());
                                   s.note("changes", std::to_string(s.calls("NWCHANGEOBJECTPASSWORD").size()));
                                   s.key(VK_ESCAPE);
                               }});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("before"), GetParam().name);
    EXPECT_EQ(run.first("help"), "up");
    EXPECT_EQ(run.first("after"), GetParam().name);
    EXPECT_EQ(run.first("changes"), "0");
    EXPECT_EQ(run.exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(Places, F1In,
                         ::testing::Values(Place{"OldPasswordEdit", [](Script&) {}},
                                           Place{"NewPasswordEdit", Keys({VK_TAB})},
                                           Place{"RetypePasswordEdit", Keys({VK_TAB, VK_TAB})},
                                           Place{"ChangeButton", Keys({VK_TAB, VK_TAB, VK_TAB})},
                                           Place{"DoneButton", Keys({VK_TAB, VK_TAB, VK_TAB, VK_TAB})},
                                           Place{"ServerList", alt_s}),
                         [](const auto& info) { return std::string(info.param.name); });

// From each tab stop Alt+S goes to the list; from the list Tab and Shift+Tab
// go on to the tab stops beside its place. Its character is typed nowhere;
// a plain S still types into the field.
TEST_F(DemoNetworkTest, AltSReachesTheListFromEveryTabStop) {
    const std::vector<Checked> moves = {
        {"s typed", [](Script& s) { s.type("s"); }, "OldPasswordEdit"},
        {"Alt+S from Old Password", alt_s, "ServerList"},
        {"Tab from the list", Keys({VK_TAB}), "ChangeButton"},
        {"Alt+S from Change", alt_s, "ServerList"},
        {"Shift+Tab from the list", [](Script& s) { s.shift_key(VK_TAB); }, "RetypePasswordEdit"},
        {"Alt+S from Retype Password", alt_s, "ServerList"},
        {"Shift+Tab twice",
         [](Script& s) {
             s.shift_key(VK_TAB);
             s.shift_key(VK_TAB);
         },
         "NewPasswordEdit"},
        {"Alt+S from New Password", alt_s, "ServerList"},
        {"Tab twice", Keys({VK_TAB, VK_TAB}), "DoneButton"},
        {"Alt+S from Done", alt_s, "ServerList"},
        {"Alt+S in the list", alt_s, "ServerList"},
    };
    std::vector<Step> steps;
    add_checked(steps, moves, focus);
    steps.push_back([](Script& s) {
        s.note("lengths", lengths());
        s.note("selection", selection(s));
        s.key(VK_ESCAPE);
    });
    RunResult run = RunProgram(options(), steps);
    ExpectNoFailures(run);
    expect_checked(run, moves);
    EXPECT_EQ(run.first("lengths"), "100") << "lengths of Old, New and Retype Password";
    EXPECT_EQ(run.first("selection"), "111");
    EXPECT_EQ(run.exit_status, 0);
}

// The README's demo network: the change goes to the servers left selected
// by the keyboard, and no other is asked.
TEST_F(DemoNetworkTest, TheKeyboardPicksTheServersAChangeGoesTo) {
    const std::vector<Checked> picks = {
        {"End Space", Keys({VK_END, VK_SPACE}), "110"},
        {"Home Space", Keys({VK_HOME, VK_SPACE}), "010"},
        {"Space", Keys({VK_SPACE}), "110"},
        {"Down Space", Keys({VK_DOWN, VK_SPACE}), "100"},
        {"Up Down Down Up", Keys({VK_UP, VK_DOWN, VK_DOWN, VK_UP}), "100"},
    };
    std::vector<Step> steps = {Fill("DEMO", "NEWPASS1", "NEWPASS1"), alt_s};
    add_checked(steps, picks, selection);
    steps.push_back(Keys({VK_TAB, VK_RETURN}));
    steps.push_back([](Script& s) {
        s.note("report", s.alert().text());
        std::string asked;
        for (const nwcalls::TraceEntry& e : s.calls("NWCHANGEOBJECTPASSWORD"))
            asked += std::to_string(e.handle) + " ";
        s.note("asked", asked);
        s.key(VK_RETURN);
    });
    RunResult run = RunProgram(options(), steps);
    ExpectNoFailures(run);
    expect_checked(run, picks);
    EXPECT_EQ(run.first("report"), "Password Changed on KELVORA_FS1|");
    EXPECT_EQ(run.first("asked"), "1 ") << "only KELVORA_FS1 was asked";
    EXPECT_EQ(run.exit_status, 0);
}

}   // namespace
