// The static class: labels wrapped at word breaks and aligned by style,
// drawn in the colours the parent chooses, and taking no input.
#include <string>
#include <vector>

#include "controls_fixture.h"

namespace controls_test {
namespace {

// Creates labels, reads their pixels back and judges wrapping, alignment and colour by where black
// ink falls. The helpers build on each other: one scans part of a pixel row, another repeats that
// over a band, and a third finds the horizontal extent of the ink. The fixture first makes the
// parent supply the colours, because the checks depend on a known background. The later tests turn
// to behaviour: repainting after a text change, ignoring clicks, showing an icon and keeping a
// font.
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Scans columns from x_from up to but not including x_to, so an empty range gives false.
bool row_has(HWND hwnd, int y, int x_from, int x_to, COLORREF color) {
    for (int x = x_from; x < x_to; ++x)
        if (pixel(hwnd, x, y) == color) return true;
    return false;
}

// Whether any pixel in the band of rows [top, bottom) has the colour.
bool band_has(HWND hwnd, int top, int bottom, COLORREF color) {
    RECT r;
    GetClientRect(hwnd, &r);
    for (int y = top; y < bottom; ++y)
        if (row_has(hwnd, y, 0, r.right, color)) return true;
    return false;
}

// Leftmost and rightmost column holding black ink, -1 when there is none.
std::pair<int, int> ink_columns(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    int left = -1, right = -1;
    for (int x = 0; x < r.right; ++x)
        for (int y = 0; y < r.bottom; ++y)
            if (pixel(hwnd, x, y) == kBlack) {
                if (left < 0) left = x;
                right = x;
                break;
            }
    return {left, right};
}

class StaticText : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // Set before a test creates its label, so that the first painting already has the parent's
        // background.
        parent_log().colors = CtlColors::Parent;
    }
};

TEST_F(StaticText, WrapsAtWordBreaksOntoFurtherLines) {
    struct Case {
        DWORD style;
        const char* text;
        bool second_line;
    };
    const Case cases[] = {
        {SS_LEFT, "word word word word", true},
        {SS_RIGHT, "word word word word", true},
        {SS_LEFT, "word", false},
    };
    int line = line_height();
    for (const Case& c : cases) {
        HWND label = make("STATIC", c.text, c.style, 10, 10, 70, 3 * line, 0);
        // The second line fills the band from line to 2 * line, rows 16 to 31 for a line height of
        // 16. The label is three lines tall, so wrapped text has room to show there.
        EXPECT_EQ(band_has(label, line, 2 * line, kBlack), c.second_line)
            << "style " << c.style << " \"" << c.text << "\"";
        DestroyWindow(label);
    }
}

TEST_F(StaticText, AlignsByStyle) {
    const int width = 150;
    int text = text_width("ab");
    struct Case {
        DWORD style;
        int expected_left;   // where the ink may start, give or take a few pixels of side bearing
    };
    // If "ab" were 16 pixels wide, the ink would start near 0, (150 - 16) / 2 = 67 and 150 - 16 =
    // 134.
    const Case cases[] = {
        {SS_LEFT, 0},
        {SS_CENTER, (width - text) / 2},
        {SS_RIGHT, width - text},
    };
    for (const Case& c : cases) {
        HWND label = make("STATIC", "ab", c.style, 10, 10, width, 30, 0);
        auto [left, right] = ink_columns(label);
        EXPECT_NEAR(left, c.expected_left, 3) << "style " << c.style;
        EXPECT_LT(right, width) << "style " << c.style;
        DestroyWindow(label);
    }
}

TEST_F(StaticText, DrawsInTheColoursOfItsParent) {
    struct Case {
        CtlColors colors;
        COLORREF background;
    };
    const Case cases[] = {
        {CtlColors::Parent, kParentColor},
        {CtlColors::System, GetSysColor(COLOR_WINDOW)},
    };
    for (const Case& c : cases) {
        parent_log().colors = c.colors;
        HWND label = make("STATIC", "Old Password: ", SS_RIGHT, 10, 10, 150, 30, 0);
        // The text is aligned right and starts at the top, so a point near the lower left corner
        // shows bare background.
        EXPECT_EQ(pixel(label, 2, 28), c.background);
        EXPECT_TRUE(band_has(label, 0, 20, kBlack)) << "no black text";
        DestroyWindow(label);
    }
}

TEST_F(StaticText, SetTextRepaints) {
    HWND label = make("STATIC", "", SS_LEFT, 10, 10, 150, 30, 0);
    // Makes sure there is no ink beforehand, so the ink found later can only come from the new
    // text.
    EXPECT_FALSE(band_has(label, 0, 30, kBlack));
    SetWindowText(label, "SUPERVISOR");
    pump();
    EXPECT_TRUE(band_has(label, 0, 30, kBlack));
}

TEST_F(StaticText, ClickDoesNothing) {
    HWND label = make("STATIC", "label", SS_LEFT, 10, 10, 150, 30, 0);
    // The field holds the focus during the click, so a label that took it would be noticed.
    HWND field = make("EDIT", "", WS_BORDER, 10, 60, 100, 30, 101);
    SetFocus(field);
    pump();
    forget_events();
    click(label, 5, 5);
    EXPECT_EQ(GetFocus(), field);
    EXPECT_EQ(events(), std::vector<Event>{});
    EXPECT_EQ(SendMessage(label, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(StaticText, IconStyleShowsTheIcon) {
    HWND picture = make("STATIC", "", SS_ICON, 10, 10, 32, 32, 0);
    // Instance 0 asks for one of the system's predefined icons, so the test needs no resource of
    // its own.
    HICON icon = LoadIcon(0, MAKEINTRESOURCE(IDI_EXCLAMATION));
    ASSERT_NE(icon, 0);
    SendMessage(picture, STM_SETICON, icon, 0);
    pump();
    EXPECT_EQ(SendMessage(picture, STM_GETICON, 0, 0), icon);
    int painted = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            painted += pixel(picture, x, y) != kParentColor;
    EXPECT_GT(painted, 0) << "nothing but background where the icon should be";
}

TEST_F(StaticText, EveryControlKeepsTheFontItIsGiven) {
    // A stock object belongs to the system, so the test does not delete it.
    HFONT font = GetStockObject(SYSTEM_FONT);
    const char* classes[] = {"BUTTON", "STATIC", "EDIT", "ListBox"};
    for (const char* cls : classes) {
        HWND hwnd = CreateWindow(cls, "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, m_parent, 0, GetModuleInstance(),
                                 nullptr);
        ASSERT_NE(hwnd, 0) << cls;
        // A control that was never given a font answers 0, which stands for the system font. That
        // makes the handle returned after WM_SETFONT distinguishable from the starting state.
        EXPECT_EQ(SendMessage(hwnd, WM_GETFONT, 0, 0), 0) << cls;
        SendMessage(hwnd, WM_SETFONT, font, MAKELPARAM(FALSE, 0));
        EXPECT_EQ(SendMessage(hwnd, WM_GETFONT, 0, 0), font) << cls;
        DestroyWindow(hwnd);
    }
}

}   // namespace
}   // namespace controls_test
