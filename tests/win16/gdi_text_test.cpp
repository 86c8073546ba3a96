// Text: the system font's measures, TextOut's background box, and DrawText's
// line breaking and alignment. Where lines go is checked by drawing the
// expected lines one by one with TextOut and comparing the pixels.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "gdi_fixture.h"

using namespace gdi_test;

namespace {

// These tests measure text with GetTextExtent, draw it into Canvas bitmaps and compare pixels. The
// expected values are built from the font's own measures, so the tests do not depend on exact
// glyph shapes. For DrawText, a second canvas is drawn with plain TextOut calls at the positions
// where the text should land, and the two must match pixel for pixel. That makes TextOut and
// GetTextExtent the yardstick: if their own tests fail, look there before trusting a DrawText
// failure.
int text_width(HDC dc, const std::string& s) {
    return LOWORD(GetTextExtent(dc, s.c_str(), static_cast<int>(s.size())));
}

// This height is both the step between lines in draw_lines and the unit in which the DrawText
// tests count lines.
int line_height(HDC dc) {
    return HIWORD(GetTextExtent(dc, "M", 1));
}

TEST(GdiFont, SystemFontIsAboutSixteenPixelsHighAndProportional) {
    HDC dc = CreateCompatibleDC(0);
    int height = line_height(dc);
    EXPECT_GE(height, 14);
    EXPECT_LE(height, 18);
    EXPECT_EQ(HIWORD(GetTextExtent(dc, "", 0)), height) << "an empty text is one line high";
    EXPECT_EQ(LOWORD(GetTextExtent(dc, "", 0)), 0);
    EXPECT_GT(text_width(dc, "W"), text_width(dc, "i"));
    // There is no kerning or overhang between letters, so the width of a text is the sum of its
    // characters' widths.
    EXPECT_EQ(text_width(dc, "ab"), text_width(dc, "a") + text_width(dc, "b")) << "widths add up";
    int average = win16::font_average_char_width(win16::system_font());
    EXPECT_GE(average, 5);
    EXPECT_LE(average, 10);
    DeleteDC(dc);
}

TEST(GdiTextOut, OpaqueFillsTheTextBoxTransparentLeavesTheBackground) {
    struct Case {
        int mode;
        COLORREF corner;   // top-left pixel of the text box, above any ink
    };
    const std::array<Case, 2> cases{{{OPAQUE, kBlue}, {TRANSPARENT, kGreen}}};
    for (const Case& c : cases) {
        // Green canvas, blue background and red text let each pixel tell what wrote it last:
        // nothing, the text box or a letter.
        Canvas canvas(60, 24, kGreen);
        SetBkColor(canvas.dc(), kBlue);
        SetTextColor(canvas.dc(), kRed);
        // The canvas is new in each round, so the previous mode is OPAQUE in both, whatever the
        // round before had set.
        EXPECT_EQ(SetBkMode(canvas.dc(), c.mode), OPAQUE) << "a new DC is opaque";
        EXPECT_TRUE(TextOut(canvas.dc(), 2, 2, "Hi", 2));
        int w = text_width(canvas.dc(), "Hi");
        EXPECT_EQ(canvas.at(2, 2), c.corner) << "mode " << c.mode;
        // The box starts at x = 2 and is w wide, so its last column is 2 + w - 1 and column 2 + w
        // is already outside.
        EXPECT_EQ(canvas.at(2 + w - 1, 2), c.corner) << "mode " << c.mode;
        EXPECT_EQ(canvas.at(2 + w, 2), kGreen) << "mode " << c.mode << ": past the text box";
        EXPECT_EQ(canvas.at(1, 2), kGreen) << "mode " << c.mode << ": before the text box";
        EXPECT_EQ(canvas.at(2, 2 + line_height(canvas.dc())), kGreen) << "mode " << c.mode << ": below";
        bool inked = false;
        // Rows 2 to 19 are 18 rows, the greatest line height the font test allows, so the search
        // covers the whole line.
        for (int y = 2; y < 20; ++y)
            for (int x = 2; x < 2 + w; ++x)
                inked = inked || canvas.at(x, y) == kRed;
        EXPECT_TRUE(inked) << "mode " << c.mode << ": the letters in the text colour";
    }
}

TEST(GdiTextOut, ColourSettersReturnThePreviousValue) {
    HDC dc = CreateCompatibleDC(0);
    EXPECT_EQ(SetTextColor(dc, kRed), kBlack);
    EXPECT_EQ(SetTextColor(dc, kBlue), kRed);
    EXPECT_EQ(SetBkColor(dc, kRed), kWhite);
    EXPECT_EQ(SetBkColor(dc, kBlue), kRed);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    // The refused mode must leave the old one in place, which is why the next call still reports
    // TRANSPARENT.
    EXPECT_EQ(SetBkMode(dc, 7), 0) << "not a mode";
    EXPECT_EQ(SetBkMode(dc, OPAQUE), TRANSPARENT);
    DeleteDC(dc);
}

// ---------------------------------------------------------------------------
// DrawText

// Draws lines with TextOut one below the other, as DrawText should.
void draw_lines(HDC dc, const std::vector<std::string>& lines) {
    int y = 0;
    for (const std::string& l : lines) {
        // An empty line draws nothing but still moves y down, so blank lines keep their place.
        TextOut(dc, 0, y, l.c_str(), static_cast<int>(l.size()));
        y += line_height(dc);
    }
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    // The brackets make blank lines visible in a failure message: "first", "", "third" becomes
    // [first][][third].
    for (const std::string& l : lines)
        s += "[" + l + "]";
    return s;
}

TEST(GdiDrawText, WordBreakLines) {
    struct Case {
        const char* text;
        const char* fits;   // the rectangle is as wide as this text
        int slack;          // pixels added to (or taken from) that width
        std::vector<std::string> lines;
    };
    // The cases pin these rules: spaces at a break vanish, however many there are, while spaces at
    // the start of the text stay. A word that does not fit moves to the next line, and is cut
    // between characters only if it is too wide for a line of its own. A line feed, alone or after
    // a carriage return, ends a line, and two in a row leave a blank one. A text exactly as wide
    // as the rectangle fits, and one pixel less breaks it.
    const std::vector<Case> cases{
        {"Hello world", "Hello world", 0, {"Hello world"}},
        {"Hello world", "Hello world", -1, {"Hello", "world"}},
        {"Hello big world", "Hello big", 0, {"Hello big", "world"}},
        {"Hello big world", "Hello big w", 0, {"Hello big", "world"}},
        {"ab ab ab ab ab", "ab ab", 2, {"ab ab", "ab ab", "ab"}},
        {"ab    ab", "ab", 0, {"ab", "ab"}},
        {"    indented text", "    indented", 0, {"    indented", "text"}},
        {"abcabcabcab", "abcabc", 0, {"abcabc", "abcab"}},
        {"a abcabcabcab", "abcabc", 0, {"a", "abcabc", "abcab"}},
        {"first\nsecond line", "first line", 0, {"first", "second", "line"}},
        {"first\r\n\r\nthird", "first line", 0, {"first", "", "third"}},
        {"WWW", "W", 0, {"W", "W", "W"}},
    };
    for (const Case& c : cases) {
        Canvas probe(1, 1);
        int width = text_width(probe.dc(), c.fits) + c.slack;
        // The 40 spare columns keep an expected line that is too wide for the rectangle visible,
        // so it would show up as a difference. The longest case has three lines, at most 54 pixels
        // of the 100.
        Canvas drawn(width + 40, 100);
        Canvas expected(width + 40, 100);
        for (const Canvas* canvas : {&drawn, &expected})
            SetBkMode(canvas->dc(), TRANSPARENT);
        RECT r{0, 0, width, 100};
        int height = DrawText(drawn.dc(), c.text, -1, &r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
        draw_lines(expected.dc(), c.lines);
        int lh = line_height(probe.dc());
        EXPECT_EQ(height, lh * static_cast<int>(c.lines.size()))
            << "\"" << c.text << "\" in " << width << " px should be " << joined(c.lines);
        EXPECT_TRUE(drawn.same_pixels(expected))
            << "\"" << c.text << "\" in " << width << " px should be " << joined(c.lines);

        // The bottom starts at 0 and only the width is given. DT_CALCRECT must break the lines
        // exactly as drawing did and store the height in the rectangle.
        RECT calc{0, 0, width, 0};
        EXPECT_EQ(DrawText(probe.dc(), c.text, -1, &calc, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT), height)
            << c.text;
        EXPECT_EQ(calc.bottom, height) << c.text;
        EXPECT_EQ(probe.at(0, 0), kWhite) << "DT_CALCRECT draws nothing";
    }
}

TEST(GdiDrawText, AlignmentInTheRectangle) {
    struct Case {
        const char* what;
        UINT format;
        int x;   // where the text should start, from the rectangle's left
        int y;
    };
    Canvas probe(1, 1);
    const std::string text = "Align";
    int w = text_width(probe.dc(), text), h = line_height(probe.dc());
    // The rectangle is 100 wide and 40 high, which is where those numbers in the cases come from.
    // Halves round down: a text 33 wide would be centred at (100 - 33) / 2 = 33.
    const RECT r{10, 5, 110, 45};
    const std::array<Case, 5> cases{{
        {"left", DT_LEFT, 0, 0},
        {"centre", DT_CENTER, (100 - w) / 2, 0},
        {"right", DT_RIGHT, 100 - w, 0},
        {"centred vertically on a single line", DT_SINGLELINE | DT_VCENTER, 0, (40 - h) / 2},
        {"both", DT_SINGLELINE | DT_VCENTER | DT_CENTER, (100 - w) / 2, (40 - h) / 2},
    }};
    for (const Case& c : cases) {
        Canvas drawn(120, 50), expected(120, 50);
        RECT box = r;
        DrawText(drawn.dc(), text.c_str(), -1, &box, c.format);
        TextOut(expected.dc(), r.left + c.x, r.top + c.y, text.c_str(), static_cast<int>(text.size()));
        EXPECT_TRUE(drawn.same_pixels(expected)) << c.what;
    }
}

TEST(GdiDrawText, ClipsToTheRectangle) {
    Canvas c(80, 40);
    // The canvas is 60 pixels wider than the rectangle, so letters running past its right edge
    // would show up in columns 20 to 79.
    RECT r{0, 0, 20, 40};
    DrawText(c.dc(), "WWWWWWWW", -1, &r, DT_LEFT | DT_SINGLELINE);
    for (int y = 0; y < 40; ++y)
        for (int x = 20; x < 80; ++x)
            ASSERT_EQ(c.at(x, y), kWhite) << "(" << x << ", " << y << ")";
}

TEST(GdiDrawText, CalcRectWithoutWordBreakFitsTheWidestLine) {
    Canvas probe(1, 1);
    // The rectangle starts as a single pixel away from the origin. Right and bottom must therefore
    // be worked out from left and top, not taken as plain sizes.
    RECT r{5, 7, 6, 8};
    int height = DrawText(probe.dc(), "short\nmuch longer", -1, &r, DT_CALCRECT);
    EXPECT_EQ(height, 2 * line_height(probe.dc()));
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.right, 5 + text_width(probe.dc(), "much longer"));
    EXPECT_EQ(r.bottom, 7 + height);
    RECT empty{0, 0, 50, 50};
    // DrawText counts no lines here, although GetTextExtent gives an empty text the height of one.
    EXPECT_EQ(DrawText(probe.dc(), "", 0, &empty, DT_CALCRECT), 0) << "an empty text has no lines";
}

TEST(GdiDrawText, AmpersandPrefixes) {
    struct Case {
        const char* text;
        UINT format;
        const char* shown;
        bool underlined;
    };
    const std::array<Case, 3> cases{{
        {"a&&b", DT_LEFT, "a&b", false},
        {"&OK", DT_NOPREFIX, "&OK", false},
        {"&OK", DT_LEFT, "OK", true},
    }};
    for (const Case& c : cases) {
        Canvas drawn(60, 20), expected(60, 20);
        RECT r{0, 0, 60, 20};
        DrawText(drawn.dc(), c.text, -1, &r, c.format | DT_SINGLELINE);
        TextOut(expected.dc(), 0, 0, c.shown, static_cast<int>(std::strlen(c.shown)));
        // In the underlined case the pixels have to differ, since TextOut draws the same letters
        // without the line below the marked one.
        EXPECT_EQ(drawn.same_pixels(expected), !c.underlined) << c.text;
    }
}

}   // namespace
