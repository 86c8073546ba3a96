// The main window as start-up leaves it: placement, controls, focus.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "app/state.h"
#include "program_fixture.h"

namespace {

// Runs the program with a scripted step that looks at the main window while it is up, followed by
// a step that presses Escape so that the run ends. Facts are either judged inside the step with
// s.check or saved as strings with s.note and compared after RunProgram has returned. The
// placement test supplies its own screen size and state directory for each parameter, while the
// other two tests take their options from DemoNetworkTest. Controls and pixels are measured from
// the window's client origin, so those expectations do not depend on where the window stands.
struct Screen {
    int width, height;
    int x, y;
};

// gtest finds this by argument-dependent lookup and uses it to show the parameter in failure
// messages; without it the struct would appear as raw bytes.
void PrintTo(const Screen& s, std::ostream* os) {
    *os << s.width << "x" << s.height;
}

class Placement : public ::testing::TestWithParam<Screen> {};

TEST_P(Placement, WindowSitsCentredAcrossAndAboveTheMiddle) {
    const Screen& screen = GetParam();
    TempDir dir;
    RunOptions options;
    options.state_dir = dir.file("state");
    options.screen_width = screen.width;
    options.screen_height = screen.height;
    RunResult run = RunProgram(options, {[](Script& s) {
                                             RECT r;
                                             GetWindowRect(s.main(), &r);
                                             // The right and bottom edges of a RECT lie just
                                             // outside the window, so plain differences give the
                                             // width and height.
                                             s.note("rect", std::to_string(r.left) + " " + std::to_string(r.top) +
                                                                " " + std::to_string(r.right - r.left) + " " +
                                                                std::to_string(r.bottom - r.top));
                                             s.note("title", s.text(s.main()));
                                         },
                                         Keys({VK_ESCAPE})});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("rect"), std::to_string(screen.x) + " " + std::to_string(screen.y) + " 500 275");
    EXPECT_EQ(run.first("title"), "Kelvora LITE - 2.0");
    EXPECT_EQ(run.exit_status, 0);
}

// The expected corners fit width / 2 - 250 and height / 2 - 148 in whole numbers. 640x480 gives 70
// and 92, and 641x481 gives the same because the halves round down. At 400x300 the window is wider
// than the screen and its left edge is expected at -50, not clamped to 0.
INSTANTIATE_TEST_SUITE_P(Screens, Placement,
                         ::testing::Values(Screen{640, 480, 70, 92}, Screen{800, 600, 150, 152},
                                           Screen{1024, 768, 262, 236}, Screen{641, 481, 70, 92},
                                           Screen{400, 300, -50, 2}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

struct ControlRow {
    WORD id;
    // Must be written in capitals, because the class name read from the window is upper-cased
    // before the comparison.
    const char* cls;
    const char* text;   // null: not compared
    int x, y, w, h;
    bool tab_stop;
};

// The order of the rows is part of the test: the walk over the child windows takes one sibling per
// row. An empty text demands an empty control, whereas nullptr skips the text check.
constexpr ControlRow kControlTable[] = {
    {200, "BUTTON", nullptr, 230, 190, 63, 39, true},
    {201, "BUTTON", nullptr, 320, 190, 63, 39, true},
    {202, "BUTTON", nullptr, 410, 190, 63, 39, false},
    {101, "EDIT", "", 350, 10, 120, 30, true},
    {102, "EDIT", "", 350, 50, 120, 30, true},
    {103, "EDIT", "", 350, 90, 120, 30, true},
    {601, "STATIC", nullptr, 40, 205, 150, 150, false},
    {602, "LISTBOX", nullptr, 10, 10, 130, 180, false},
    {401, "STATIC", "Old Password: ", 190, 13, 150, 30, false},
    {402, "STATIC", "New Password: ", 190, 53, 150, 30, false},
    {403, "STATIC", "Retype Password: ", 190, 93, 150, 30, false},
};

std::string upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a signed char can hold.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

TEST_F(DemoNetworkTest, ControlsStandWhereTheTablePutsThem) {
    RunResult run = RunProgram(
        options(), {[](Script& s) {
                        HWND child = GetWindow(s.main(), GW_CHILD);
                        // GetWindowRect answers in screen coordinates but the table is relative to
                        // the client area, so the client origin is converted once and subtracted
                        // from each rectangle.
                        POINT origin{0, 0};
                        ClientToScreen(s.main(), &origin);
                        for (const ControlRow& row : kControlTable) {
                            std::string at = "control " + std::to_string(row.id);
                            // A missing window is recorded as a failure here, then the step
                            // returns, since the calls below need a window. The focus and cursor
                            // notes are then missing too.
                            s.check(child != 0 && GetDlgCtrlID(child) == row.id,
                                    at + " is next in creation order");
                            if (child == 0) return;
                            char cls[32] = {};
                            GetClassName(child, cls, sizeof cls);
                            s.check(upper(cls) == row.cls, at + " class " + cls);
                            RECT r;
                            GetWindowRect(child, &r);
                            s.check(r.left - origin.x == row.x && r.top - origin.y == row.y &&
                                        r.right - r.left == row.w && r.bottom - r.top == row.h,
                                    at + " geometry");
                            if (row.text) s.check(s.text(child) == row.text, at + " text");
                            bool tab = (GetWindowStyle(child) & WS_TABSTOP) != 0;
                            s.check(tab == row.tab_stop, at + " tab stop");
                            child = GetWindow(child, GW_HWNDNEXT);
                        }
                        // After the last row the walk must have run out of siblings; this catches
                        // an extra control that no row describes.
                        s.check(child == 0, "eleven controls and no more");
                        s.note("focus", s.focus());
                        s.note("cursor", std::to_string(s.cursor()));
                        DWORD style = GetWindowStyle(s.main());
                        s.check((style & (WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) == 0,
                                "no system menu, boxes or sizing frame");
                        s.check(GetWindowExStyle(s.main()) & WS_EX_DLGMODALFRAME, "a dialog frame");
                    },
                    Keys({VK_ESCAPE})});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("focus"), "OldPasswordEdit");
    EXPECT_EQ(run.first("cursor"), std::to_string(IDC_ARROW));
    EXPECT_EQ(run.exit_status, 0);
}

// Labels black on the grey background; fields keep the window colours. The
// window's picture is kept with the build's test artefacts.
TEST_F(DemoNetworkTest, GreyBackgroundBlackLabelsWhiteFields) {
    std::filesystem::create_directories(KELVORA_TEST_ARTEFACTS);
    RunResult run =
        RunProgram(options(), {[](Script& s) {
                                   POINT origin{0, 0};
                                   ClientToScreen(s.main(), &origin);
                                   // The point (180, 150) lies right of the list, which ends at x
                                   // 140, below the labels and above the buttons, so it shows bare
                                   // background.
                                   s.note("background", std::to_string(s.pixel(origin.x + 180, origin.y + 150)));
                                   // The first field spans x 350 to 470 and y 10 to 40; this point
                                   // is near its right end, away from any text at the left.
                                   s.note("field", std::to_string(s.pixel(origin.x + 460, origin.y + 25)));
                                   bool black = false;
                                   // Scans the label's full width and its top 20 rows, stopping at
                                   // the first black pixel, so the check does not depend on glyph
                                   // shapes.
                                   for (int x = 190; x < 340 && !black; ++x)
                                       for (int y = 13; y < 33 && !black; ++y)
                                           black = s.pixel(origin.x + x, origin.y + y) == RGB(0, 0, 0);
                                   s.check(black, "the Old Password label has black text");
                                   s.screenshot(KELVORA_TEST_ARTEFACTS "/main_window.png");
                               },
                               Keys({VK_ESCAPE})});
    ExpectNoFailures(run);
    // Colours travel as decimal COLORREF values: this grey is 0x808080, noted as 8421504.
    EXPECT_EQ(run.first("background"), std::to_string(RGB(128, 128, 128)));
    EXPECT_EQ(run.first("field"), std::to_string(RGB(255, 255, 255)));
}

}   // namespace
