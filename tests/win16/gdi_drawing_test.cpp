// Drawing on memory DCs: block copies clipped at both ends, rectangles,
// frames, lines, pixels, focus rectangles and icons, pixel by pixel.
#include <array>
#include <string>

#include "gdi_fixture.h"

using namespace gdi_test;

namespace {

// A source picture in which every pixel is different.
COLORREF source_colour(int x, int y) {
    // Red encodes the column and green the row, so a wrong pixel tells where it came from. Steps
    // of 20 from 40 stay within a byte up to index 10, and the constant blue of 7 keeps every
    // colour different from the white canvas.
    return RGB(40 + 20 * x, 40 + 20 * y, 7);
}

void paint_source(Canvas& c) {
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            SetPixel(c.dc(), x, y, source_colour(x, y));
}

TEST(GdiBitBlt, SrcCopyIsClippedAtBothEnds) {
    struct Case {
        const char* what;
        int x, y, w, h, sx, sy;
    };
    // The offsets interact: with the destination at (-2, -1), the pixel at (0, 0) must receive
    // source pixel (2, 1), because clipping the destination also moves the start in the source.
    const std::array<Case, 7> cases{{
        {"inside", 1, 1, 4, 4, 0, 0},
        {"past the destination's left and top", -2, -1, 4, 4, 0, 0},
        {"past the destination's right and bottom", 4, 5, 4, 4, 0, 0},
        {"past the source's right and bottom", 0, 0, 4, 4, 2, 3},
        {"from left of and above the source", 1, 1, 4, 4, -1, -2},
        {"larger than both", -3, -3, 20, 20, -1, -1},
        {"nothing", 2, 2, 0, 0, 0, 0},
    }};
    Canvas source(4, 4);
    paint_source(source);
    for (const Case& c : cases) {
        Canvas dest(6, 6);
        // The call reports success however much is clipped away, even for the empty block.
        EXPECT_TRUE(BitBlt(dest.dc(), c.x, c.y, c.w, c.h, source.dc(), c.sx, c.sy, SRCCOPY)) << c.what;
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 6; ++x) {
                // Works backwards from each destination pixel to the source pixel it should hold.
                // When copying from (-1, -2) to (1, 1), the first pixel with a source is (2, 3),
                // which maps to (0, 0).
                int sx = c.sx + x - c.x, sy = c.sy + y - c.y;
                bool copied = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h && sx >= 0 && sx < 4 &&
                              sy >= 0 && sy < 4;
                COLORREF expected = copied ? source_colour(sx, sy) : kWhite;
                ASSERT_EQ(dest.at(x, y), expected) << c.what << ": pixel (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(GdiBitBlt, OverlappingCopyWithinOneBitmap) {
    // Copying down and right, then up and left, within the same bitmap must
    // read every source pixel before it is overwritten.
    for (int shift : {1, -1}) {
        Canvas c(5, 5);
        paint_source(c);
        // A shift of 1 copies from (0, 0) to (1, 1), and a shift of -1 copies from (1, 1) to (0,
        // 0). The 4 by 4 block stays inside the 5 by 5 bitmap both ways, so clipping plays no
        // part.
        int from = shift > 0 ? 0 : 1, to = from + shift;
        BitBlt(c.dc(), to, to, 4, 4, c.dc(), from, from, SRCCOPY);
        // The expected colours come from the formula, since the copy has already changed the
        // source area in the bitmap.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                ASSERT_EQ(c.at(x + to, y + to), source_colour(x + from, y + from))
                    << "shift " << shift << " at (" << x + to << ", " << y + to << ")";
    }
}

TEST(GdiBitBlt, PatternOperations) {
    Canvas c(4, 1, kRed);
    HBRUSH blue = CreateSolidBrush(kBlue);
    HGDIOBJ old = SelectObject(c.dc(), blue);
    EXPECT_TRUE(PatBlt(c.dc(), 0, 0, 1, 1, PATCOPY));
    EXPECT_TRUE(PatBlt(c.dc(), 1, 0, 1, 1, BLACKNESS));
    EXPECT_TRUE(PatBlt(c.dc(), 2, 0, 1, 1, WHITENESS));
    // Inverting red, (255, 0, 0), gives (0, 255, 255), the value checked below.
    EXPECT_TRUE(PatBlt(c.dc(), 3, 0, 1, 1, DSTINVERT));
    // Aimed at pixel 0, which must still be blue afterwards, so a refused operation may not draw.
    EXPECT_FALSE(PatBlt(c.dc(), 0, 0, 1, 1, 0x00123456)) << "an operation the layer does not know";
    EXPECT_EQ(c.at(0, 0), kBlue);
    EXPECT_EQ(c.at(1, 0), kBlack);
    EXPECT_EQ(c.at(2, 0), kWhite);
    EXPECT_EQ(c.at(3, 0), RGB(0, 255, 255));
    // The brush has to be out of the DC before it is deleted.
    SelectObject(c.dc(), old);
    DeleteObject(blue);
}

// ---------------------------------------------------------------------------
// Rectangles

struct PictureCase {
    const char* what;
    void (*draw)(HDC);
    const char* picture;
};

void fill_black(HDC dc, RECT r) {
    FillRect(dc, &r, GetStockObject(BLACK_BRUSH));
}

// In the pictures '.' is the white of an untouched canvas and '#' is black; 'o' stands for the
// grey brush here and for red in the icon test. Each string describes the full 6 by 4 canvas.
const std::array<PictureCase, 8> kPictures{{
    {"FillRect leaves out the right column and bottom row",
     [](HDC dc) {
         // Right and bottom are exclusive: columns 1 to 3 and rows 1 to 2 are filled.
         fill_black(dc, RECT{1, 1, 4, 3});
     },
     "......\n"
     ".###..\n"
     ".###..\n"
     "......\n"},
    {"FillRect clipped at the bitmap's edges",
     [](HDC dc) {
         fill_black(dc, RECT{-5, 2, 50, 50});
     },
     "......\n"
     "......\n"
     "######\n"
     "######\n"},
    {"FillRect of an upside-down rectangle draws nothing",
     [](HDC dc) {
         fill_black(dc, RECT{4, 3, 1, 1});
     },
     "......\n"
     "......\n"
     "......\n"
     "......\n"},
    {"FrameRect",
     [](HDC dc) {
         // The exclusive edges 5 and 4 put the frame's last column at 4 and its last row at 3.
         RECT r{1, 0, 5, 4};
         FrameRect(dc, &r, GetStockObject(BLACK_BRUSH));
     },
     ".####.\n"
     ".#..#.\n"
     ".#..#.\n"
     ".####.\n"},
    {"Rectangle: the pen's outline around the brush's inside",
     [](HDC dc) {
         // No pen is selected, so the outline is drawn with the DC's default black pen. The old
         // brush is put back before the canvas goes away.
         HGDIOBJ old = SelectObject(dc, GetStockObject(GRAY_BRUSH));
         Rectangle(dc, 0, 0, 5, 4);
         SelectObject(dc, old);
     },
     "#####.\n"
     "#ooo#.\n"
     "#ooo#.\n"
     "#####.\n"},
    {"Rectangle with the null brush keeps the inside",
     [](HDC dc) {
         HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_BRUSH));
         Rectangle(dc, 1, 1, 4, 4);
         SelectObject(dc, old);
     },
     "......\n"
     ".###..\n"
     ".#.#..\n"
     ".###..\n"},
    {"LineTo: horizontal and vertical lines stop short of their end",
     [](HDC dc) {
         // The first line leaves out (4, 0), but the second starts there and fills it. Only (4,
         // 3), the end of the last line, stays white.
         MoveTo(dc, 0, 0);
         LineTo(dc, 4, 0);
         LineTo(dc, 4, 3);
     },
     "#####.\n"
     "....#.\n"
     "....#.\n"
     "......\n"},
    {"LineTo: a diagonal",
     [](HDC dc) {
         MoveTo(dc, 5, 0);
         LineTo(dc, 1, 4);
     },
     ".....#\n"
     "....#.\n"
     "...#..\n"
     "..#...\n"},
}};

TEST(GdiShapes, PixelsOfEachOperation) {
    for (const PictureCase& c : kPictures) {
        Canvas canvas(6, 4);
        c.draw(canvas.dc());
        EXPECT_EQ(canvas.picture(), c.picture) << c.what;
    }
}

TEST(GdiShapes, FillRectTakesASystemColourIndexPlusOne) {
    Canvas c(2, 2);
    RECT r{0, 0, 2, 2};
    // A small number in place of a brush handle means a system colour index plus one; the one
    // keeps index 0 apart from a null handle.
    EXPECT_EQ(FillRect(c.dc(), &r, static_cast<HBRUSH>(COLOR_BTNSHADOW + 1)), 1);
    EXPECT_EQ(c.at(1, 1), RGB(128, 128, 128));
}

TEST(GdiShapes, PixelsOutsideTheBitmapAreRefused) {
    Canvas c(3, 3);
    constexpr COLORREF kInvalid = 0xFFFFFFFF;
    // One point just beyond each of the four edges: coordinates run from 0 to 2, so 3 is the first
    // one outside.
    for (POINT p : {POINT{-1, 0}, POINT{0, -1}, POINT{3, 0}, POINT{0, 3}}) {
        EXPECT_EQ(SetPixel(c.dc(), p.x, p.y, kRed), kInvalid) << p.x << ", " << p.y;
        EXPECT_EQ(GetPixel(c.dc(), p.x, p.y), kInvalid) << p.x << ", " << p.y;
    }
    EXPECT_EQ(SetPixel(c.dc(), 2, 2, kRed), kRed);
    EXPECT_EQ(c.at(2, 2), kRed);
}

// Dots fall where x + y is even, for example (1, 1), (3, 1) and (6, 2), so the pattern runs on
// around the corners. Each dot inverts the pixel beneath it, which is why a second drawing
// restores the canvas.
TEST(GdiShapes, FocusRectangleIsDottedAndUndoneByDrawingItAgain) {
    Canvas c(8, 6);
    RECT r{1, 1, 7, 5};
    DrawFocusRect(c.dc(), &r);
    EXPECT_EQ(c.picture(),
              "........\n"
              ".#.#.#..\n"
              "......#.\n"
              ".#......\n"
              "..#.#.#.\n"
              "........\n");
    DrawFocusRect(c.dc(), &r);
    Canvas blank(8, 6);
    EXPECT_TRUE(c.same_pixels(blank)) << c.picture();
}

TEST(GdiShapes, IconDrawsOnlyWhereItsMaskIsClear) {
    win16::Surface colour;
    colour.resize(2, 2, win16::to_pixel(kRed));
    // The mask is read row by row, and a set entry leaves the canvas alone. Drawn at (1, 1), the
    // clear entries colour (1, 1) and (2, 2).
    HICON icon = win16::create_icon(colour, {0, 1, 1, 0});
    Canvas c(4, 3);
    EXPECT_TRUE(DrawIcon(c.dc(), 1, 1, icon));
    // Here the two clear entries fall on (3, -1) and (4, 0), both outside, so the call succeeds
    // without changing a pixel.
    EXPECT_TRUE(DrawIcon(c.dc(), 3, -1, icon)) << "partly outside the bitmap";
    EXPECT_EQ(c.picture(),
              "....\n"
              ".o..\n"
              "..o.\n");
    // A valid handle of another kind must be refused, so the type of the object is checked and not
    // just its existence.
    EXPECT_FALSE(DrawIcon(c.dc(), 0, 0, GetStockObject(BLACK_BRUSH))) << "not an icon";
    EXPECT_TRUE(DeleteObject(icon));
}

}   // namespace
