// The alert box on the real layer: lines, captions, the default button,
// Escape, mouse tracking and keys typed before it opened.
#include <gtest/gtest.h>

#include <win16_host.h>

#include "program_runner.h"
#include "ui/alert_box.h"

namespace {

// Opens the alert box in a run of its own, drives it with scripted input and compares what the
// scripts recorded with the expected lines, captions, focus and result. The table cases share one
// body, which puts a first look at the open box ahead of the case's own steps. The box's answer is
// recorded only after AlertBox returns, so a case's steps must end with something that closes the
// box. The layout test measures window rectangles instead and makes its checks inside the script.
struct AlertCase {
    const char* name;
    const char* text;
    // Split at the bars only: blanks stay with their caption, so "OK | Try Again" gives "OK " and
    // " Try Again".
    const char* captions;
    std::vector<std::string> lines;   // as shown
    std::vector<std::string> shown_captions;
    std::function<void()> before;   // input given before the box opens
    std::vector<Step> steps;        // after the first look
    // The number of the chosen button, counted from 1. Escape gives 2 even when the box has a
    // single button.
    int result;
};

// GoogleTest picks this overload up by its signature and prints the name in failure messages
// instead of the bytes of the struct.
void PrintTo(const AlertCase& c, std::ostream* os) {
    *os << c.name;
}

class AlertBoxCases : public ::testing::TestWithParam<AlertCase> {};

TEST_P(AlertBoxCases, ShowsAndAnswers) {
    const AlertCase& c = GetParam();
    TempDir dir;
    RunOptions options;
    options.state_dir = dir.path();
    std::vector<Step> steps{[](Script& s) {
        AlertView alert = s.alert();
        s.check(alert.shown, "the alert is up");
        s.note("lines", alert.text());
        s.note("line count", std::to_string(alert.lines.size()));
        s.note("captions", alert.caption_text());
        s.note("focused", std::to_string(alert.focused_button));
        s.note("topmost", (GetWindowExStyle(s.top()) & WS_EX_TOPMOST) ? "yes" : "no");
    }};
    // The case's steps go after the first look, because they may close the box and leave nothing
    // to inspect.
    steps.insert(steps.end(), c.steps.begin(), c.steps.end());
    // These locals let the [=] lambda below capture just the three values it uses. Only the
    // pointers are copied, so the texts must outlive the run; literals and kThirtyLines do.
    const char* text = c.text;
    const char* captions = c.captions;
    std::function<void()> before = c.before;
    RunResult run = RunInChild(
        options,
        [=](Script& s) {
            // Input given here is already waiting when the box opens. An empty function would
            // throw when called, hence the test for cases that pass nullptr.
            if (before) before();
            s.note("result", std::to_string(AlertBox(kIconNone, text, 1, captions)));
        },
        steps);
    ExpectNoFailures(run);
    // The expected lines are joined with bars to match the form of alert.text(): {"A", "B", ""}
    // becomes "A|B|".
    std::string lines;
    for (size_t i = 0; i < c.lines.size(); ++i)
        lines += (i ? "|" : "") + c.lines[i];
    std::string shown;
    for (size_t i = 0; i < c.shown_captions.size(); ++i)
        shown += (i ? "|" : "") + c.shown_captions[i];
    EXPECT_EQ(run.first("lines"), lines);
    // The joined text cannot tell no lines from one empty line, as both give an empty string; the
    // count can.
    EXPECT_EQ(run.first("line count"), std::to_string(c.lines.size()));
    EXPECT_EQ(run.first("captions"), shown);
    // AlertBox was called with 1 as its default button, so the first button must have the focus in
    // each case.
    EXPECT_EQ(run.first("focused"), "1");
    EXPECT_EQ(run.first("topmost"), "yes");
    EXPECT_EQ(run.first("result"), std::to_string(c.result));
    EXPECT_EQ(run.exit_status, 0) << run.stderr_text;
}

// Needed where a wrongly accepted click would give the same result as the Return that follows;
// only a look in between shows that the box ignored it.
Step still_up = [](Script& s) { s.check(s.alert().shown, "the box is still up"); };

// Thirty lines: the box shows as many as it holds and says that more were cut.
const std::string kThirtyLines = [] {
    // A bar goes before each item but the first, giving L1|L2|...|L30. A bar at the end would add
    // an empty last line.
    std::string text;
    for (int i = 1; i <= 30; ++i)
        text += (i > 1 ? "|L" : "L") + std::to_string(i);
    return text;
}();

std::vector<std::string> first_lines_then_cut(int shown) {
    std::vector<std::string> lines;
    // The ellipsis line counts as one of the shown lines, so the loop stops one short: 24 gives L1
    // to L23 and then "...".
    for (int i = 1; i < shown; ++i)
        lines.push_back("L" + std::to_string(i));
    lines.push_back("...");
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlertBoxCases,
    ::testing::Values(
        AlertCase{"CaptionsKeepTheirBlanks",
                  "Report",
                  "OK | Try Again",
                  {"Report"},
                  {"OK ", " Try Again"},
                  nullptr,
                  {[](Script& s) { s.click_alert_button(2); }},
                  2},
        AlertCase{"LongTextIsCutWithAnEllipsisLine",
                  kThirtyLines.c_str(),
                  "OK",
                  first_lines_then_cut(24),
                  {"OK"},
                  nullptr,
                  {[](Script& s) { s.key(VK_RETURN); }},
                  1},
        AlertCase{"EscapeWithOneButtonGivesTwo",
                  "Done",
                  "OK",
                  {"Done"},
                  {"OK"},
                  nullptr,
                  {[](Script& s) { s.key(VK_ESCAPE); }},
                  2},
        AlertCase{"ReturnChoosesTheDefault",
                  "Done",
                  "OK | Try Again",
                  {"Done"},
                  {"OK ", " Try Again"},
                  nullptr,
                  {[](Script& s) { s.key(VK_RETURN); }},
                  1},
        AlertCase{"TabThenSpaceChoosesTheSecond",
                  "x",
                  "OK | Try Again",
                  {"x"},
                  {"OK ", " Try Again"},
                  nullptr,
                  {[](Script& s) { s.key(VK_TAB); },
                   [](Script& s) {
                       // Checked before Space is pressed, so that a failure tells whether Tab or
                       // Space went wrong.
                       s.check(s.alert().focused_button == 2, "Tab moves the focus to the second button");
                       s.key(VK_SPACE);
                   }},
                  2},
        AlertCase{"PressMovedOffChoosesNothing",
                  "x",
                  "OK",
                  {"x"},
                  {"OK"},
                  nullptr,
                  {[](Script& s) { s.press(GetDlgItem(s.top(), 1)); },
                   [](Script& s) {
                       // BM_GETSTATE also reports the focus and check state, so the pushed bit has
                       // to be masked out.
                       s.check((SendMessage(GetDlgItem(s.top(), 1), BM_GETSTATE, 0, 0) & BST_PUSHED) != 0,
                               "pressed while on it");
                       s.move_to(2, 2);
                   },
                   [](Script& s) {
                       s.check((SendMessage(GetDlgItem(s.top(), 1), BM_GETSTATE, 0, 0) & BST_PUSHED) == 0,
                               "shown released once the pointer is off it");
                       // Had this release chosen the button, the result would be 1, the same as
                       // from the final Return. The still_up step after it is what proves that
                       // nothing was chosen.
                       s.release_at(2, 2);
                   },
                   still_up, [](Script& s) { s.key(VK_RETURN); }},
                  1},
        AlertCase{"ClickOutsideIsIgnored",
                  "x",
                  "OK",
                  {"x"},
                  {"OK"},
                  nullptr,
                  {[](Script&) { HeadlessClick(1, 1); }, still_up, [](Script& s) { s.click_alert_button(1); }},
                  1},
        AlertCase{"KeysTypedBeforeItOpenedAreDiscarded",
                  "x",
                  "OK",
                  {"x"},
                  {"OK"},
                  [] {
                      // If this Return reached the box it would answer 1. The script answers with
                      // Escape, so the expected 2 shows that the early Return had no effect.
                      HeadlessKeyPress(VK_RETURN);
                      HeadlessKeyPress(VK_ESCAPE);
                  },
                  {[](Script& s) { s.key(VK_ESCAPE); }},
                  2},
        AlertCase{"TextEndingInBarHasAnEmptyLastLine",
                  "A|B|",
                  "OK",
                  {"A", "B", ""},
                  {"OK"},
                  nullptr,
                  {[](Script& s) { s.key(VK_RETURN); }},
                  1},
        AlertCase{"LeadingBlanksAreKept",
                  "    The New Password Has|Not Been Retyped Correctly",
                  "OK",
                  {"    The New Password Has", "Not Been Retyped Correctly"},
                  {"OK"},
                  nullptr,
                  {[](Script& s) { s.key(VK_RETURN); }},
                  1},
        AlertCase{
            "EmptyTextShowsOnlyButtons", "", "OK", {}, {"OK"}, nullptr, {[](Script& s) { s.key(VK_RETURN); }}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The buttons share one width fitted to the longest caption, stand in one
// row centred in the box, and the box is centred on the screen.
TEST(AlertBoxLayout, EqualButtonsCentredRowCentredBox) {
    TempDir dir;
    RunOptions options;
    options.state_dir = dir.path();
    RunResult run = RunInChild(
        options, [](Script&) { AlertBox(kIconExclamation, "A line of text", 1, "OK | Try Again"); },
        {[](Script& s) {
            HWND box = s.top();
            RECT outer;
            GetWindowRect(box, &outer);
            // The midpoint is rounded by integer division when the width is odd, hence the
            // tolerance of one pixel: edges at 250 and 551 give 400.
            s.check(std::abs((outer.left + outer.right) / 2 - 400) <= 1, "centred across an 800-pixel screen");
            s.check(std::abs((outer.top + outer.bottom) / 2 - 300) <= 1, "centred down a 600-pixel screen");
            std::vector<RECT> buttons;
            for (HWND c = GetWindow(box, GW_CHILD); c != 0; c = GetWindow(c, GW_HWNDNEXT)) {
                // Children with control id 0 are not buttons, so only the others are measured.
                if (GetDlgCtrlID(c) == 0) continue;
                RECT r;
                GetWindowRect(c, &r);
                buttons.push_back(r);
            }
            s.check(buttons.size() == 2, "two buttons");
            // The checks below index both buttons, so the script must leave here when there are
            // not exactly two.
            if (buttons.size() != 2) return;
            s.check(buttons[0].right - buttons[0].left == buttons[1].right - buttons[1].left, "equal widths");
            s.check(buttons[0].top == buttons[1].top, "one row");
            // Takes the first button found as the left one and the second as the right one, so it
            // relies on the order in which the children are listed.
            int left_gap = buttons[0].left - outer.left, right_gap = outer.right - buttons[1].right;
            s.check(std::abs(left_gap - right_gap) <= 1, "the row is centred");
            s.check(s.alert().icon, "the exclamation icon is shown");
            // Closes the box so that AlertBox returns and the run can end.
            s.key(VK_ESCAPE);
        }});
    ExpectNoFailures(run);
    EXPECT_EQ(run.exit_status, 0);
}

}   // namespace
