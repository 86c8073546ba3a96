// GDI objects: how handles are handed out over the whole 16-bit range, what
// SelectObject and DeleteObject refuse, stock objects, system colours and
// the system's icons.
#include <array>
#include <vector>

#include "gdi_fixture.h"

using namespace gdi_test;

namespace {

// These tests drive GDI through its public calls and look behind each handle with
// win16::gdi_object to see which object it names, if any. Handles come from a counter shared by
// the whole process, which the handle tests place with Win16SetNextGdiHandle before creating
// anything. Objects also outlive the test that made them, so each test deletes its own. Order
// matters in that cleanup: a bitmap has to leave its DC, or the DC has to be deleted, before
// DeleteObject accepts it. Stock objects, system colour brushes and system icons are shared, and
// the tests check that they cannot be deleted.
TEST(GdiHandles, CountUpThroughTheSignedBoundary) {
    // Starting at 32766 makes the three brushes straddle the sign change of a 16-bit value: 32768
    // has the top bit set and reads as -32768 when signed.
    Win16SetNextGdiHandle(32766);
    std::array<HBRUSH, 3> brushes{};
    for (HBRUSH& b : brushes)
        b = CreateSolidBrush(kRed);
    EXPECT_EQ(brushes[0], 32766);
    EXPECT_EQ(brushes[1], 32767);
    EXPECT_EQ(brushes[2], 32768);
    // A handle read as negative is a handle like any other.
    ASSERT_NE(win16::gdi_object(brushes[2]), nullptr);
    EXPECT_EQ(win16::gdi_object(brushes[2])->color, kRed);
    for (HBRUSH b : brushes)
        EXPECT_TRUE(DeleteObject(b));
}

TEST(GdiHandles, SkipHandlesInUse) {
    Win16SetNextGdiHandle(40000);
    HBRUSH first = CreateSolidBrush(kRed);
    HPEN second = CreatePen(PS_SOLID, 1, kBlue);
    // Moving the counter back onto two live handles forces the allocator to step over a brush and
    // then a pen before it finds 40002 free.
    Win16SetNextGdiHandle(40000);
    HBRUSH third = CreateSolidBrush(kGreen);
    EXPECT_EQ(first, 40000);
    EXPECT_EQ(second, 40001);
    EXPECT_EQ(third, 40002) << "handles 40000 and 40001 are taken";
    EXPECT_EQ(win16::gdi_object(first)->color, kRed) << "the older object must be left alone";
    for (HGDIOBJ h : {first, second, third})
        EXPECT_TRUE(DeleteObject(h));
}

TEST(GdiHandles, WrapFromTheTopToOne) {
    // Whatever holds the lowest handles now, the allocator must come round
    // to the first free one after 65535 and never hand out 0.
    Win16SetNextGdiHandle(65535);
    HBRUSH top = CreateSolidBrush(kRed);
    HBRUSH wrapped = CreateSolidBrush(kBlue);
    EXPECT_EQ(top, 65535);
    EXPECT_NE(wrapped, 0);
    EXPECT_LT(wrapped, 0x0100) << "after 65535 allocation starts again from 1";
    EXPECT_EQ(win16::gdi_object(wrapped)->color, kBlue);
    EXPECT_TRUE(DeleteObject(top));
    EXPECT_TRUE(DeleteObject(wrapped));
    // The counter outlives this test. Left alone, it would go on from the low handles just after
    // the wrap.
    Win16SetNextGdiHandle(0x2000);
}

TEST(GdiHandles, DeviceContextsShareTheHandleSpace) {
    Win16SetNextGdiHandle(50000);
    HDC dc = CreateCompatibleDC(0);
    // The DC now holds 50000, so the brush can only get 50001 if the search for a free handle also
    // looks at DCs.
    Win16SetNextGdiHandle(50000);
    HBRUSH brush = CreateSolidBrush(kRed);
    EXPECT_EQ(dc, 50000);
    EXPECT_EQ(brush, 50001);
    EXPECT_FALSE(DeleteObject(dc)) << "a DC is not a GDI object";
    // A DC handle is no use as the object either, although it is a live handle. Both refusals
    // leave the DC intact, which the successful DeleteDC below confirms.
    EXPECT_EQ(SelectObject(dc, dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(brush));
}

// ---------------------------------------------------------------------------
// SelectObject and DeleteObject

TEST(GdiSelect, ReturnsWhatWasSelectedBefore) {
    HDC dc = CreateCompatibleDC(0);
    HBRUSH a = CreateSolidBrush(kRed);
    HBRUSH b = CreateSolidBrush(kBlue);
    // The first selection reveals the default brush. It is kept so that it can be put back at the
    // end, leaving neither a nor b in the DC when they are deleted.
    HGDIOBJ original = SelectObject(dc, a);
    EXPECT_EQ(original, GetStockObject(WHITE_BRUSH)) << "a new DC draws with the white brush";
    EXPECT_EQ(SelectObject(dc, b), a);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), b);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(SelectObject(dc, original), b);
    EXPECT_TRUE(DeleteObject(a));
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_TRUE(DeleteDC(dc));
}

TEST(GdiSelect, RefusesWhatCannotBeSelected) {
    HDC dc = CreateCompatibleDC(0);
    HDC other = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
    HBRUSH gone = CreateSolidBrush(kRed);
    ASSERT_TRUE(DeleteObject(gone));
    HICON icon = win16::system_icon(IDI_EXCLAMATION);
    // This puts the bitmap into dc, which the last case below depends on: a bitmap can be in one
    // DC at a time, so other has to refuse it.
    ASSERT_NE(SelectObject(dc, bitmap), 0);

    struct Case {
        const char* what;
        HDC dc;
        HGDIOBJ object;
    };
    const std::array<Case, 5> cases{{
        {"a deleted handle", dc, gone},
        {"handle 0", dc, 0},
        {"no DC", 0, GetStockObject(BLACK_BRUSH)},
        {"an icon", dc, icon},
        {"a bitmap already in another DC", other, bitmap},
    }};
    for (const Case& c : cases)
        EXPECT_EQ(SelectObject(c.dc, c.object), 0) << c.what;
    // The refused call must not have changed the other DC halfway.
    EXPECT_NE(GetCurrentObject(other, OBJ_BITMAP), bitmap);
    EXPECT_EQ(SelectObject(dc, bitmap), bitmap) << "selecting it again where it is changes nothing";

    // The DCs go first because the bitmap is still selected into dc, and DeleteObject would refuse
    // it until then.
    DeleteDC(dc);
    DeleteDC(other);
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(GdiDelete, RefusesStockObjects) {
    for (int index : {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN,
                      BLACK_PEN, NULL_PEN, SYSTEM_FONT}) {
        HGDIOBJ stock = GetStockObject(index);
        ASSERT_NE(stock, 0) << "stock object " << index;
        // A refused deletion must change nothing: the index still gives the same handle, and that
        // handle still leads to an object.
        EXPECT_FALSE(DeleteObject(stock)) << "stock object " << index;
        EXPECT_EQ(GetStockObject(index), stock);
        EXPECT_NE(win16::gdi_object(stock), nullptr) << "stock object " << index << " must survive";
    }
    // System colour brushes and icons are handed out again on each request, so they get the same
    // protection as stock objects.
    EXPECT_FALSE(DeleteObject(GetSysColorBrush(COLOR_BTNFACE)));
    EXPECT_FALSE(DeleteObject(win16::system_icon(IDI_HAND)));
}

TEST(GdiDelete, RefusesAnUnknownHandleOrABitmapStillSelected) {
    EXPECT_FALSE(DeleteObject(0));
    HBRUSH brush = CreateSolidBrush(kRed);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(brush)) << "deleted twice";

    HDC dc = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 8, 8);
    HGDIOBJ old = SelectObject(dc, bitmap);
    EXPECT_FALSE(DeleteObject(bitmap)) << "still selected into a DC";
    ASSERT_NE(win16::gdi_object(bitmap), nullptr);
    // Selecting the old bitmap takes the new one out of the DC, and the same DeleteObject call
    // that just failed now succeeds.
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(bitmap)) << "no longer selected";
    DeleteDC(dc);
}

// The DC is deleted with a bitmap and a brush still selected. That both can be deleted afterwards
// shows two things: the DC's hold on them has ended, and DeleteDC did not destroy them itself.
TEST(GdiDelete, DeletingADcFreesWhatItHeld) {
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 8, 8);
    HBRUSH brush = CreateSolidBrush(kGreen);
    SelectObject(dc, bitmap);
    SelectObject(dc, brush);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc)) << "deleted twice";
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(brush));
}

TEST(GdiObjects, BitmapsOfImpossibleSizesAreRefused) {
    // Zero is tried in each dimension, then a negative width. The last pair asks for
    // 10,000,000,000 pixels, a count that does not fit in 32 bits.
    for (auto [w, h] : std::vector<std::pair<int, int>>{{0, 4}, {4, 0}, {-1, 4}, {100000, 100000}})
        EXPECT_EQ(win16::create_bitmap(w, h), 0) << w << " x " << h;
}

// ---------------------------------------------------------------------------
// System colours and icons

TEST(GdiSysColors, Windows31Defaults) {
    struct Case {
        int index;
        COLORREF colour;
    };
    const std::array<Case, 12> cases{{
        {COLOR_WINDOW, RGB(255, 255, 255)},
        {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
        {COLOR_HIGHLIGHT, RGB(0, 0, 128)},
        {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
        {COLOR_BTNFACE, RGB(192, 192, 192)},
        {COLOR_BTNSHADOW, RGB(128, 128, 128)},
        {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)},
        {COLOR_BTNTEXT, RGB(0, 0, 0)},
        {COLOR_ACTIVECAPTION, RGB(0, 0, 128)},
        {COLOR_CAPTIONTEXT, RGB(255, 255, 255)},
        {COLOR_WINDOWFRAME, RGB(0, 0, 0)},
        {COLOR_BACKGROUND, RGB(0, 128, 128)},
    }};
    for (const Case& c : cases) {
        EXPECT_EQ(GetSysColor(c.index), c.colour) << "colour " << c.index;
        HBRUSH brush = GetSysColorBrush(c.index);
        ASSERT_NE(win16::gdi_object(brush), nullptr) << "colour " << c.index;
        EXPECT_EQ(win16::gdi_object(brush)->color, c.colour) << "brush of colour " << c.index;
        EXPECT_EQ(GetSysColorBrush(c.index), brush) << "one brush per colour";
    }
    // These are the indices just outside both ends of the range, -1 and one past
    // COLOR_BTNHIGHLIGHT. They give handle 0, not a fallback brush.
    EXPECT_EQ(GetSysColorBrush(-1), 0);
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNHIGHLIGHT + 1), 0);
}

TEST(GdiIcons, SystemIconsAreDrawnWithMasks) {
    struct Case {
        WORD id;
        POINT face;   // a point of the icon's main colour
        COLORREF colour;
        POINT mark;   // a point of the sign on it
        COLORREF mark_colour;
    };
    const std::array<Case, 2> cases{{
        {IDI_EXCLAMATION, {8, 16}, RGB(255, 255, 0), {15, 10}, kBlack},
        {IDI_HAND, {16, 6}, RGB(255, 0, 0), {15, 15}, kWhite},
    }};
    for (const Case& c : cases) {
        HICON icon = win16::system_icon(c.id);
        EXPECT_EQ(win16::system_icon(c.id), icon) << "made once";
        const win16::GdiObject* o = win16::gdi_object(icon);
        ASSERT_NE(o, nullptr) << "icon " << c.id;
        ASSERT_EQ(o->kind, win16::GdiKind::Icon);
        ASSERT_EQ(o->bitmap.width, 32);
        ASSERT_EQ(o->bitmap.height, 32);
        // Green is none of the colours expected from the icons, so a green pixel after DrawIcon is
        // the canvas showing through the mask.
        Canvas canvas(32, 32, kGreen);
        EXPECT_TRUE(DrawIcon(canvas.dc(), 0, 0, icon));
        EXPECT_EQ(canvas.at(c.face.x, c.face.y), c.colour) << "icon " << c.id;
        EXPECT_EQ(canvas.at(c.mark.x, c.mark.y), c.mark_colour) << "icon " << c.id;
        EXPECT_EQ(canvas.at(0, 0), kGreen) << "icon " << c.id << ": the corner is transparent";
    }
    EXPECT_NE(win16::system_icon(IDI_APPLICATION), 0);
}

}   // namespace
