// Painting: when WM_PAINT comes and what it covers, erasing, the order of
// parents and children, children surviving their parent's repaint, the
// frames, and what the headless screen shows.
#include <unistd.h>
#include <cstdio>
#include <fstream>

#include "core_fixture.h"

namespace core_test {
namespace {

using PaintTest = CoreTest;

constexpr COLORREF kRed = RGB(200, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 200);

// The rectangle each WM_PAINT of hwnd was given, through a procedure that
// remembers BeginPaint's answer.
struct PaintLog {
    std::vector<RECT> painted;
};
// Global because a window procedure has no access to the test object. The fixture has to reset it
// for each test.
PaintLog g_paints;

// Records the paint in seen but not in details, and passes everything else to recorder_proc.
// BeginPaint both reports the invalid rectangle and validates it, so without that call the same
// WM_PAINT would keep coming back.
LRESULT painting_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        recorder().seen.push_back({hwnd, message, wParam});
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        g_paints.painted.push_back(ps.rcPaint);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return recorder_proc(hwnd, message, wParam, lParam);
}

class PaintRectTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        WNDCLASS wc{};
        // A window class outlives the test that registered it, so only the first test in the
        // process registers it.
        if (!GetClassInfo(0, "CorePainter", &wc)) {
            wc.lpfnWndProc = painting_proc;
            wc.lpszClassName = "CorePainter";
            ASSERT_NE(RegisterClass(&wc), 0);
        }
        g_paints = {};
        m_window = CreateWindow("CorePainter", "", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, 0, 0, 0, nullptr);
        // Hands the window to the base fixture, whose TearDown destroys it.
        m_windows.push_back(m_window);
        pump();
        // Forgets the paint caused by showing the window, so the tests count only paints they ask
        // for.
        g_paints = {};
        recorder().clear();
    }
    HWND m_window = 0;
};

bool same_rect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(PaintRectTest, PaintComesAfterQueuedMessagesAndCoversTheUnion) {
    RECT a{10, 10, 30, 20};
    RECT b{50, 40, 60, 90};
    // One area is invalidated before the posted message and one after it. WM_PAINT is produced
    // only when no other message waits, so neither can overtake WM_USER.
    InvalidateRect(m_window, &a, FALSE);
    PostMessage(m_window, WM_USER, 0, 0);
    InvalidateRect(m_window, &b, FALSE);

    RECT pending;
    EXPECT_TRUE(GetUpdateRect(m_window, &pending, FALSE));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER) << "the queued message comes before the paint";
    DispatchMessage(&msg);
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_PAINT);
    EXPECT_EQ(msg.hwnd, m_window);
    DispatchMessage(&msg);

    ASSERT_EQ(g_paints.painted.size(), 1u);
    // The smallest rectangle holding both areas: left min(10, 50), top min(10, 40), right max(30,
    // 60), bottom max(20, 90). The space between them is painted too.
    RECT expected{10, 10, 60, 90};
    EXPECT_TRUE(same_rect(g_paints.painted[0], expected))
        << "rcPaint " << g_paints.painted[0].left << "," << g_paints.painted[0].top << ","
        << g_paints.painted[0].right << "," << g_paints.painted[0].bottom;
    EXPECT_TRUE(same_rect(pending, expected));
    EXPECT_FALSE(GetUpdateRect(m_window, &pending, FALSE)) << "BeginPaint validated";
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
}

TEST_F(PaintRectTest, InvalidAreaIsClippedToTheClientArea) {
    // The window has no frame, so its client area is 200 by 100. The right and bottom edges of 400
    // are cut to 200 and 100.
    RECT beyond{150, 50, 400, 400};
    InvalidateRect(m_window, &beyond, FALSE);
    pump();
    ASSERT_EQ(g_paints.painted.size(), 1u);
    EXPECT_TRUE(same_rect(g_paints.painted[0], RECT{150, 50, 200, 100}));
}

TEST_F(PaintRectTest, ValidatingTheWholeAreaCancelsThePaint) {
    InvalidateRect(m_window, nullptr, FALSE);
    // The validated strip spans the full width, so what remains is still a single rectangle, from
    // row 30 down.
    RECT part{0, 0, 200, 30};
    ValidateRect(m_window, &part);
    RECT pending;
    ASSERT_TRUE(GetUpdateRect(m_window, &pending, FALSE));
    EXPECT_TRUE(same_rect(pending, RECT{0, 30, 200, 100}));
    ValidateRect(m_window, nullptr);
    pump();
    EXPECT_TRUE(g_paints.painted.empty());
}

TEST_F(PaintTest, EraseComesInsideBeginPaintOnlyWhenAsked) {
    HWND w = top_level(WS_POPUP | WS_VISIBLE);
    pump();
    for (BOOL erase : {TRUE, FALSE}) {
        recorder().clear();
        InvalidateRect(w, nullptr, erase);
        pump();
        // Order matters here: the erase is sent by BeginPaint while WM_PAINT is already being
        // handled, so it is recorded second.
        std::vector<UINT> kinds;
        for (const Seen& s : recorder().only({WM_PAINT, WM_ERASEBKGND}))
            kinds.push_back(s.message);
        std::vector<UINT> expected{WM_PAINT};
        if (erase) expected.push_back(WM_ERASEBKGND);
        EXPECT_EQ(kinds, expected) << "erase " << erase;
    }
}

TEST_F(PaintTest, ParentsPaintBeforeTheirChildren) {
    // The top window is created hidden, so nothing is painted until it is shown and all four
    // windows become due together. The expected order puts a1, the child of a, before a's sibling
    // b.
    HWND w = top_level(WS_POPUP);
    HWND a = child(w, 1, WS_VISIBLE, 0, 0, 50, 50);
    HWND a1 = child(a, 2, WS_VISIBLE, 0, 0, 20, 20);
    HWND b = child(w, 3, WS_VISIBLE, 60, 0, 50, 50);
    ShowWindow(w, SW_SHOW);
    recorder().clear();
    pump();
    EXPECT_EQ(recorder().only({WM_PAINT}),
              (std::vector<Seen>{{w, WM_PAINT, 0}, {a, WM_PAINT, 0}, {a1, WM_PAINT, 0}, {b, WM_PAINT, 0}}));
}

TEST_F(PaintTest, DefaultPaintValidatesSoPaintIsNotRepeated) {
    HWND w = top_level(WS_POPUP | WS_VISIBLE);
    pump();
    // No paint colour is set for this window, so the recorder passes WM_PAINT to DefWindowProc,
    // which has to do the validating.
    InvalidateRect(w, nullptr, TRUE);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    ASSERT_EQ(msg.message, WM_PAINT);
    DispatchMessage(&msg);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
}

// The parent fills its whole client area at every paint; its children must
// still show their own colour afterwards.
TEST_F(PaintTest, AParentRepaintDoesNotWipeItsChildren) {
    HWND w = top_level(WS_POPUP | WS_VISIBLE, 300, 300, 200, 100);
    // On screen the child covers 320 to 379 across and 320 to 359 down, so (350, 340) is its
    // middle. Its one-pixel border puts the client area's corner at (321, 321), while (310, 310)
    // belongs to the parent alone.
    HWND c = child(w, 1, WS_VISIBLE | WS_BORDER, 20, 20, 60, 40);
    recorder().paint_colour[w] = kRed;
    recorder().paint_colour[c] = kBlue;
    pump();
    ASSERT_EQ(HeadlessScreenPixel(350, 340), kBlue);

    InvalidateRect(w, nullptr, TRUE);
    pump();
    EXPECT_EQ(HeadlessScreenPixel(310, 310), kRed) << "parent";
    EXPECT_EQ(HeadlessScreenPixel(350, 340), kBlue) << "child client area";
    EXPECT_EQ(HeadlessScreenPixel(320, 320), GetSysColor(COLOR_WINDOWFRAME)) << "child border";
    EXPECT_EQ(HeadlessScreenPixel(321, 321), kBlue) << "inside the border";
}

TEST_F(PaintTest, HidingAChildUncoversItsParent) {
    HWND w = top_level(WS_POPUP | WS_VISIBLE, 300, 300, 200, 100);
    HWND c = child(w, 1, WS_VISIBLE, 20, 20, 60, 40);
    recorder().paint_colour[w] = kRed;
    recorder().paint_colour[c] = kBlue;
    pump();
    // The test does not invalidate the parent itself; hiding the child has to make the uncovered
    // area due for painting.
    ShowWindow(c, SW_HIDE);
    pump();
    EXPECT_EQ(HeadlessScreenPixel(350, 340), kRed);
}

TEST_F(PaintTest, CaptionShowsTheActiveColourWithTheTitleInWhite) {
    HWND w = top_level(WS_OVERLAPPED | WS_BORDER, 100, 100, 300, 120, WS_EX_DLGMODALFRAME, "MMMMMMMM");
    ShowWindow(w, SW_SHOW);
    pump();
    POINT origin{0, 0};
    // The client area's top edge on screen marks where the caption ends. Measuring upwards from it
    // keeps the checks independent of the caption's height.
    ClientToScreen(w, &origin);
    EXPECT_EQ(HeadlessScreenPixel(100, 100), GetSysColor(COLOR_WINDOWFRAME)) << "outer frame line";
    EXPECT_EQ(HeadlessScreenPixel(110, origin.y - 10), GetSysColor(COLOR_ACTIVECAPTION))
        << "caption at its left end";
    EXPECT_EQ(HeadlessScreenPixel(150, origin.y - 1), GetSysColor(COLOR_WINDOWFRAME)) << "line under the caption";
    // The window spans 100 to 399, so columns 200 to 299 are its middle third. The row of wide
    // letters gives plenty of white pixels there.
    int white = 0;
    for (int x = 200; x < 300; ++x) {
        for (int y = 100; y < origin.y; ++y)
            white += HeadlessScreenPixel(x, y) == GetSysColor(COLOR_CAPTIONTEXT);
    }
    EXPECT_GT(white, 20) << "the title is drawn in the caption's middle";
    EXPECT_EQ(HeadlessScreenPixel(50, 50), RGB(0, 128, 128)) << "desktop";
}

// Showing a box turns its owner's caption inactive, and drawing outside
// WM_PAINT (a button giving up its default look) goes to the screen at
// once; but while the box is still to be painted nothing of the owner's
// goes before it, and the box goes first.
TEST_F(PaintTest, ABoxJustShownGoesToTheScreenBeforeWhatItChangedInItsOwner) {
    HWND owner = top_level(WS_OVERLAPPED | WS_BORDER, 100, 100, 300, 120, WS_EX_DLGMODALFRAME, "Owner");
    // Taking the list also empties it, so this drops whatever was shown earlier and each later
    // check sees only what came since the last one.
    HeadlessTakePresents();
    ShowWindow(owner, SW_SHOW);
    pump();
    EXPECT_EQ(HeadlessTakePresents(), std::vector<HWND>{owner});
    HWND box = CreateWindowEx(WS_EX_TOPMOST | WS_EX_DLGMODALFRAME, kRecorderClass, "Box", WS_POPUP | WS_DLGFRAME,
                              150, 120, 150, 60, owner, 0, 0, nullptr);
    m_windows.push_back(box);
    child(box, 1);
    ShowWindow(box, SW_SHOW);
    ASSERT_EQ(GetActiveWindow(), box);
    auto draw_on_owner = [&] {
        HDC dc = GetDC(owner);
        RECT r{0, 0, 10, 10};
        FillRect(dc, &r, GetStockObject(BLACK_BRUSH));
        ReleaseDC(owner, dc);
    };
    // The box is visible and active but has not painted yet, because nothing was pumped since it
    // was shown. This drawing therefore has to wait.
    draw_on_owner();
    EXPECT_EQ(HeadlessTakePresents(), std::vector<HWND>{}) << "the owner went to the screen before the box";
    pump();
    // The owner appears once, after the box, although both its caption and its client area
    // changed.
    EXPECT_EQ(HeadlessTakePresents(), (std::vector<HWND>{box, owner}));
    draw_on_owner();
    EXPECT_EQ(HeadlessTakePresents(), std::vector<HWND>{owner}) << "with the box up, drawing shows at once";
}

TEST_F(PaintTest, ScreenshotOfAWindowHasItsOuterSize) {
    HWND w = top_level(WS_POPUP | WS_VISIBLE, 10, 20, 123, 45);
    char path[] = "/tmp/core_shotXXXXXX";
    // Creates a uniquely named file, writing the name into path, which must therefore be a
    // modifiable array. Only the name is needed, so the descriptor is closed at once.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(HeadlessScreenshot(path, w));
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    std::remove(path);
    EXPECT_EQ(header[1], 'P');
    EXPECT_EQ(header[2], 'N');
    EXPECT_EQ(header[3], 'G');
    // PNG stores its numbers with the highest byte first, the width at offset 16 and the height at
    // 20, just inside the 24 bytes read. A width of 123 is stored as 0, 0, 0, 123.
    auto be32 = [&](int at) {
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    EXPECT_EQ(be32(16), 123);
    EXPECT_EQ(be32(20), 45);
    // A file that cannot be created has to be reported as a failure.
    EXPECT_FALSE(HeadlessScreenshot("/nonexistent-dir/x.png", 0));
}

}   // namespace
}   // namespace core_test
