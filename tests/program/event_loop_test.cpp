// The event loop: the Tab cycle, Enter in each control, the ways out, and
// the focus check.
#include <gtest/gtest.h>

#include <win16_host.h>

#include "app/state.h"
#include "program_fixture.h"

namespace {

// Runs the program on the demo network and drives its event loop with scripted keys, clicks and
// close requests. Each test hands RunProgram a list of steps that run in order while the program
// is going; values noted in the steps are compared after the run. A script normally ends with
// input that closes the program, so exit status 0 also shows that it left its loop in the ordinary
// way. Tables of cases repeat one script for several controls, ways out or boxes.
TEST_F(DemoNetworkTest, TabAndShiftTabVisitTheTabStopsInCreationOrder) {
    std::vector<Step> steps;
    // The focus starts in OldPasswordEdit, so the first Tab reaches the second field and the fifth
    // wraps round to the start. Help and the server list are not among the stops.
    const char* forward[] = {"NewPasswordEdit", "RetypePasswordEdit", "ChangeButton", "DoneButton",
                             "OldPasswordEdit"};
    for (int i = 0; i < 5; ++i) {
        // i is captured by value because the step runs only after this loop has finished.
        steps.push_back([i](Script& s) {
            s.key(VK_TAB);
            s.note("forward", std::to_string(i));
        });
        // The focus is noted in a step of its own after the key, under a separate name for each
        // press: "tab 0" to "tab 4".
        steps.push_back(NoteFocus("tab " + std::to_string(i)));
    }
    // Five Tabs have brought the focus back to OldPasswordEdit, so the backward round needs no
    // reset.
    for (int i = 0; i < 5; ++i) {
        steps.push_back([](Script& s) { s.shift_key(VK_TAB); });
        steps.push_back(NoteFocus("shift-tab " + std::to_string(i)));
    }
    steps.push_back(Keys({VK_ESCAPE}));
    RunResult run = RunProgram(options(), steps);
    ExpectNoFailures(run);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(run.first("tab " + std::to_string(i)), forward[i]) << "Tab " << i;
    // From the first field Shift+Tab wraps to the last stop, so the backward list starts with
    // DoneButton.
    const char* backward[] = {"DoneButton", "ChangeButton", "RetypePasswordEdit", "NewPasswordEdit",
                              "OldPasswordEdit"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(run.first("shift-tab " + std::to_string(i)), backward[i]) << "Shift+Tab " << i;
    EXPECT_EQ(run.exit_status, 0);
}

struct EnterCase {
    const char* name;
    WORD focus_id;   // the control that has the focus when Enter is pressed
    bool starts_change;
};

void PrintTo(const EnterCase& c, std::ostream* os) {
    *os << c.name;
}

class EnterIn : public DemoNetworkTest, public ::testing::WithParamInterface<EnterCase> {};

// The fields are left empty. A change started that way still brings up a box, and the box is the
// sign that Enter started one.
TEST_P(EnterIn, OnlyRetypeFieldAndChangeButtonStartAChange) {
    WORD id = GetParam().focus_id;
    RunResult run = RunProgram(options(), {[id](Script& s) {
                                               // The focus is set directly, since the server list
                                               // cannot be reached with Tab.
                                               SetFocus(s.control(id));
                                               s.key(VK_RETURN);
                                           },
                                           [](Script& s) {
                                               s.note("alert", s.alert().shown ? "yes" : "no");
                                               s.note("focus", s.focus());
                                               // With a box up this closes the box, and the next
                                               // step's Escape ends the program. Without one it
                                               // ends the program at once and the last step is not
                                               // needed, which is why the number of steps run is
                                               // not checked.
                                               s.key(VK_ESCAPE);
                                           },
                                           [](Script& s) {
                                               // After a report closed by Escape the program goes on.
                                               s.key(VK_ESCAPE);
                                           }});
    ExpectNoFailures(run);
    // The note is made in the step after Enter, so the "no" cases also show that Enter did not end
    // the program; in DoneButton that is not obvious, as Space there does.
    EXPECT_EQ(run.first("alert"), GetParam().starts_change ? "yes" : "no");
    EXPECT_EQ(run.exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, EnterIn,
    ::testing::Values(EnterCase{"OldPasswordEdit", 101, false}, EnterCase{"NewPasswordEdit", 102, false},
                      EnterCase{"RetypePasswordEdit", 103, true}, EnterCase{"ChangeButton", 200, true},
                      EnterCase{"DoneButton", 201, false}, EnterCase{"ServerList", 602, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct WayOut {
    const char* name;
    Step step;
};

void PrintTo(const WayOut& w, std::ostream* os) {
    *os << w.name;
}

class WaysOut : public DemoNetworkTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(WaysOut, EndTheProgramWithStatusZero) {
    // The single step is all the input there is, so that action alone has to bring the program to
    // its end.
    RunResult run = RunProgram(options(), {GetParam().step});
    ExpectNoFailures(run);
    EXPECT_EQ(run.steps_run, 1);
    EXPECT_EQ(run.exit_status, 0) << run.stderr_text;
}

INSTANTIATE_TEST_SUITE_P(Actions, WaysOut,
                         ::testing::Values(WayOut{"EscapeInOldPassword", Keys({VK_ESCAPE})},
                                           WayOut{"EscapeInServerList",
                                                  [](Script& s) {
                                                      SetFocus(s.control(602));
                                                      s.key(VK_ESCAPE);
                                                  }},
                                           WayOut{"EscapeOnChangeButton",
                                                  [](Script& s) {
                                                      SetFocus(s.control(200));
                                                      s.key(VK_ESCAPE);
                                                  }},
                                           WayOut{"CloseRequest",
                                                  [](Script& s) { HeadlessCloseRequest(s.main()); }},
                                           WayOut{"ClickOnDone", [](Script& s) { s.click(s.control(201)); }},
                                           WayOut{"SpaceOnDone",
                                                  [](Script& s) {
                                                      // Space presses the button that has the focus, so
                                                      // the focus must be on Done first.
                                                      SetFocus(s.control(201));
                                                      s.key(VK_SPACE);
                                                  }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DemoNetworkTest, FocusLostIsPutBackIntoOldPassword) {
    RunResult run = RunProgram(options(), {[](Script& s) {
                                               // Leaves no window with the focus, so keys would
                                               // have nowhere to go until the loop puts it back.
                                               SetFocus(0);
                                               PostMessage(s.main(), WM_NULL, 0, 0);   // one pass of the loop
                                           },
                                           NoteFocus("focus"), Keys({VK_ESCAPE})});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("focus"), "OldPasswordEdit");
}

TEST_F(DemoNetworkTest, PasswordFieldRefusesTheCharacterThatDoesNotFit) {
    // Sixty wide letters are more than the field takes, so it is full when this step is over,
    // whatever its exact limit.
    RunResult run = RunProgram(
        options(), {[](Script& s) { s.type(std::string(60, 'w')); },
                    [](Script& s) {
                        int before = GetWindowTextLength(s.control(101));
                        s.note("length", std::to_string(before));
                        // One more letter into the full field. If 20 had fitted, the length must
                        // still be 20 afterwards.
                        s.type("w");
                    },
                    [](Script& s) { s.note("after", std::to_string(GetWindowTextLength(s.control(101)))); },
                    Keys({VK_ESCAPE})});
    ExpectNoFailures(run);
    // atoi gives 0 for text that is not a number, so a missing length fails the lower bound below.
    int length = std::atoi(run.first("length").c_str());
    // The lower bound rules out a field that takes hardly anything, the upper one a field that
    // takes everything. The exact limit is left open.
    EXPECT_GT(length, 5);
    EXPECT_LT(length, 60);
    EXPECT_EQ(run.first("after"), run.first("length"));
}

TEST_F(DemoNetworkTest, HelpShowsItsTextAndChangesNothing) {
    RunResult run = RunProgram(
        options(), {[](Script& s) { s.click(s.control(202)); },
                    [](Script& s) {
                        AlertView help = s.alert();
                        // More than two lines tells the help text from a short message.
                        s.check(help.shown && help.lines.size() > 2, "help text shown");
                        s.note("captions", help.caption_text());
                        // OK is the only button, so Return closes the help. The next step checks
                        // that no other box followed.
                        s.key(VK_RETURN);
                    },
                    [](Script& s) { s.note("alert after", s.alert().shown ? "yes" : "no"); }, Keys({VK_ESCAPE})});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("captions"), "OK");
    EXPECT_EQ(run.first("alert after"), "no");
    EXPECT_EQ(run.exit_status, 0);
}

// A close request for the main window while a box is up waits: the box
// stays, and the program ends once the command under way is over.
struct BoxCase {
    const char* name;
    // The step that brings up the box. Return must be enough to close it, as the shared script
    // does nothing else to it.
    Step open;
};

void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

class CloseDuringBox : public DemoNetworkTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(CloseDuringBox, EndsTheProgramOnceTheCommandIsOver) {
    RunResult run =
        RunProgram(options(), {GetParam().open,
                               [](Script& s) {
                                   s.check(s.alert().shown, "a box is up");
                                   // Sent to the main window, not to the box on top of it.
                                   HeadlessCloseRequest(s.main());
                               },
                               [](Script& s) {
                                   // Looked at in a later step, so that the request has had its
                                   // chance to take effect. "up" means it did not close the box.
                                   s.note("box after the close request", s.alert().shown ? "up" : "gone");
                                   // Closes the box and so finishes the command. Nothing more is
                                   // typed, so it is the earlier close request that has to end the
                                   // program.
                                   s.key(VK_RETURN);
                               }});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("box after the close request"), "up");
    // All three steps must have run: had the request ended the program at once, the third would be
    // missing.
    EXPECT_EQ(run.steps_run, 3);
    EXPECT_EQ(run.exit_status, 0) << run.stderr_text;
}

INSTANTIATE_TEST_SUITE_P(Boxes, CloseDuringBox,
                         ::testing::Values(BoxCase{"Help", [](Script& s) { s.click(s.control(202)); }},
                                           BoxCase{"RetypeMismatch",
                                                   [](Script& s) {
                                                       s.type("demo");
                                                       s.key(VK_TAB);
                                                       // The new password and its repetition differ, so
                                                       // Enter in the retype field leads to a box about the
                                                       // mismatch.
                                                       s.type("aaa");
                                                       s.key(VK_TAB);
                                                       s.type("bbb");
                                                       s.key(VK_RETURN);
                                                   }}),
                         [](const auto& info) { return std::string(info.param.name); });

}   // namespace
