// Device contexts of windows on the headless host: where drawing lands in
// the top-level surface, that it stays inside the window's client area, the
// font a window DC starts with, and that ReleaseDC shows the drawing at
// once.
#include <string>
#include <vector>

#include "gdi_fixture.h"

using namespace gdi_test;

namespace {

// Each test gets a fresh 120x90 popup with a 30x25 child at (20, 10), draws through a DC from
// GetDC and then reads pixels back. Both windows share the top-level window's surface, so the
// tests use client_origin_in_surface to turn the child's client coordinates into surface
// coordinates. Drawing marks a damage rectangle on the top-level window, and ReleaseDC hands that
// part to the host. The checks of what was presented therefore come after the release.
constexpr const char* kClass = "GdiTestWindow";

class GdiWindowDc : public ::testing::Test {
protected:
    // Another suite in the same process may already have started the layer or registered the
    // class, so both are looked up first and done only when missing.
    static void SetUpTestSuite() {
        if (!Win16IsStarted()) {
            ASSERT_TRUE(Win16Start(Win16Host::Headless)) << Win16StartError();
        }
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        // White differs from the red, blue, black and green the tests draw with, so a pixel that
        // was not drawn on can be told apart.
        wc.hbrBackground = GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = kClass;
        WNDCLASS existing{};
        if (!GetClassInfo(0, kClass, &existing)) {
            ASSERT_NE(RegisterClass(&wc), 0);
        }
    }

    void SetUp() override {
        m_top = CreateWindowEx(0, kClass, "", WS_POPUP | WS_VISIBLE, 40, 30, 120, 90, 0, 0, 0, nullptr);
        ASSERT_NE(m_top, 0);
        m_child = CreateWindow(kClass, "", WS_CHILD | WS_VISIBLE, 20, 10, 30, 25, m_top, 0, 0, nullptr);
        ASSERT_NE(m_child, 0);
        // Painting both windows here leaves no WM_PAINT pending that could erase what a test
        // draws.
        UpdateWindow(m_top);
        UpdateWindow(m_child);
    }
    // Destroying the parent destroys its children too, including any a test adds itself.
    void TearDown() override { DestroyWindow(m_top); }

    win16::Window* top() const { return win16::window_from_handle(m_top); }
    // Takes surface coordinates, not client ones, and converts the stored pixel to a COLORREF so
    // it compares with kRed and the like.
    COLORREF surface_pixel(int x, int y) const { return win16::from_pixel(top()->surface->row(y)[x]); }

    HWND m_top = 0;
    HWND m_child = 0;
};

TEST_F(GdiWindowDc, DrawingStaysInsideTheChildsClientArea) {
    HDC dc = GetDC(m_child);
    ASSERT_NE(dc, 0);
    // Reaches past the child on all four sides, so only the DC's clipping can keep the red inside.
    RECT everywhere{-100, -100, 500, 500};
    HBRUSH red = CreateSolidBrush(kRed);
    FillRect(dc, &everywhere, red);
    SetPixel(dc, 0, 0, kBlue);
    EXPECT_EQ(ReleaseDC(m_child, dc), 1);
    DeleteObject(red);

    POINT origin = win16::client_origin_in_surface(win16::window_from_handle(m_child));
    RECT client;
    GetClientRect(m_child, &client);
    EXPECT_EQ(surface_pixel(origin.x, origin.y), kBlue) << "logical (0, 0) is the client area's corner";
    // right and bottom are exclusive: in a 30x25 client area the last pixel is (29, 24).
    EXPECT_EQ(surface_pixel(origin.x + client.right - 1, origin.y + client.bottom - 1), kRed);
    // The child lies well inside its parent, so the neighbouring pixel on each side exists in the
    // surface and can be read.
    EXPECT_NE(surface_pixel(origin.x - 1, origin.y), kRed) << "left of the child";
    EXPECT_NE(surface_pixel(origin.x, origin.y - 1), kRed) << "above the child";
    EXPECT_NE(surface_pixel(origin.x + client.right, origin.y), kRed) << "right of the child";
    EXPECT_NE(surface_pixel(origin.x, origin.y + client.bottom), kRed) << "below the child";
}

TEST_F(GdiWindowDc, AChildHangingOutOfItsParentIsCutAtTheParentsEdge) {
    // From (100, 60) only 20 columns and 30 rows of the 80x80 child fit inside the 120x90 parent.
    HWND wide = CreateWindow(kClass, "", WS_CHILD | WS_VISIBLE, 100, 60, 80, 80, m_top, 0, 0, nullptr);
    ASSERT_NE(wide, 0);
    UpdateWindow(wide);
    HDC dc = GetDC(wide);
    RECT everywhere{0, 0, 80, 80};
    FillRect(dc, &everywhere, GetStockObject(BLACK_BRUSH));
    ReleaseDC(wide, dc);
    // The surface is only as large as the top-level window; nothing may
    // have been written past it (the sanitizers would say so) and the
    // part of the child inside the parent is drawn.
    POINT origin = win16::client_origin_in_surface(win16::window_from_handle(wide));
    EXPECT_EQ(surface_pixel(origin.x, origin.y), kBlack);
    EXPECT_EQ(top()->surface->width, 120);
}

// What goes to the host is the part the DC could draw in: the child's
// client area, not the whole window.
TEST_F(GdiWindowDc, ReleaseDcPresentsThePartDrawnInAtOnce) {
    // Discards the presents left by SetUp, so the list read after ReleaseDC holds only this
    // drawing.
    HeadlessTakePresents();
    HDC dc = GetDC(m_child);
    RECT r{0, 0, 5, 5};
    FillRect(dc, &r, GetStockObject(BLACK_BRUSH));
    POINT origin = win16::client_origin_in_surface(win16::window_from_handle(m_child));
    // The fill is only 5x5, yet the damage expected is the whole 30x25 client area.
    RECT child{origin.x, origin.y, origin.x + 30, origin.y + 25};
    // Has to be checked before ReleaseDC, which empties the rectangle.
    const RECT& damage = top()->damage;
    EXPECT_TRUE(damage.left == child.left && damage.top == child.top && damage.right == child.right &&
                damage.bottom == child.bottom)
        << "drawn into, not yet shown: (" << damage.left << ", " << damage.top << ")-(" << damage.right << ", "
        << damage.bottom << ")";
    ReleaseDC(m_child, dc);
    EXPECT_TRUE(top()->damage.right <= top()->damage.left) << "ReleaseDC handed the part to the host";
    // The present names the top-level window, although the DC belonged to the child.
    EXPECT_EQ(HeadlessTakePresents(), std::vector<HWND>{m_top});
    EXPECT_EQ(win16::dc_from_handle(dc), nullptr) << "the DC is gone";
}

TEST_F(GdiWindowDc, StartsWithTheWindowsFontAndTheDefaultObjects) {
    HDC dc = GetDC(m_child);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
    EXPECT_EQ(SelectObject(dc, bitmap), 0) << "a bitmap goes only into a memory DC";
    EXPECT_FALSE(DeleteDC(dc)) << "a window DC goes back through ReleaseDC";
    ReleaseDC(m_child, dc);
    // The refused SelectObject must not leave the bitmap held by the DC, or this delete would
    // fail.
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_F(GdiWindowDc, ScreenDcMeasuresText) {
    HDC dc = GetDC(0);
    ASSERT_NE(dc, 0);
    // The low word of the extent is the width.
    EXPECT_GT(LOWORD(GetTextExtent(dc, "Text", 4)), 0);
    EXPECT_TRUE(TextOut(dc, -5, -5, "drawing here goes nowhere", 25));
    EXPECT_EQ(ReleaseDC(0, dc), 1);
    EXPECT_EQ(win16::dc_from_handle(dc), nullptr);
}

TEST_F(GdiWindowDc, CopyFromAMemoryBitmapToTheWindow) {
    Canvas picture(10, 10, kGreen);
    HDC dc = GetDC(m_child);
    // Covers client pixels (2, 3) to (11, 12), the two corners checked below; column 1 must stay
    // untouched.
    EXPECT_TRUE(BitBlt(dc, 2, 3, 10, 10, picture.dc(), 0, 0, SRCCOPY));
    ReleaseDC(m_child, dc);
    POINT origin = win16::client_origin_in_surface(win16::window_from_handle(m_child));
    EXPECT_EQ(surface_pixel(origin.x + 2, origin.y + 3), kGreen);
    EXPECT_EQ(surface_pixel(origin.x + 11, origin.y + 12), kGreen);
    EXPECT_NE(surface_pixel(origin.x + 1, origin.y + 3), kGreen);
    // And what the user sees is the same.
    POINT screen{2, 3};
    ClientToScreen(m_child, &screen);
    // Reads the host's screen instead of the surface, so it also proves that ReleaseDC presented
    // the copy. Client (2, 3) is screen (62, 43): 40 + 20 + 2 across and 30 + 10 + 3 down.
    EXPECT_EQ(HeadlessScreenPixel(screen.x, screen.y), kGreen);
}

}   // namespace
