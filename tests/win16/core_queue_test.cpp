// The queue and input routing: filters of PeekMessage, the characters that
// TranslateMessage makes, focus messages, the capture, caption dragging,
// the pointer, and the idle hook of the headless host.
#include <cstdlib>

#include "core_fixture.h"

namespace core_test {
namespace {

using QueueTest = CoreTest;

// The filter has to skip other messages without disturbing them. Five go in as move, key down,
// user, character and key up; the key range takes the second, fourth and fifth, and the other two
// must still come out in posting order.
TEST_F(QueueTest, PeekWithAKeyRangeTakesOnlyKeysAndLeavesTheRestInOrder) {
    HWND w = top_level();
    PostMessage(w, WM_MOUSEMOVE, 0, 0);
    PostMessage(w, WM_KEYDOWN, 'A', 0);
    PostMessage(w, WM_USER, 0, 0);
    PostMessage(w, WM_CHAR, 'a', 0);
    PostMessage(w, WM_KEYUP, 'A', 0);

    std::vector<UINT> keys;
    MSG msg;
    while (PeekMessage(&msg, 0, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
        keys.push_back(msg.message);
    EXPECT_EQ(keys, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));

    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_MOUSEMOVE) << "PM_NOREMOVE leaves it at the head";
    std::vector<UINT> rest;
    // The range is wide enough for both leftovers but keeps out lower-numbered messages such as
    // WM_PAINT.
    while (PeekMessage(&msg, 0, WM_MOUSEMOVE, WM_USER, PM_REMOVE))
        rest.push_back(msg.message);
    EXPECT_EQ(rest, (std::vector<UINT>{WM_MOUSEMOVE, WM_USER}));
}

// The queue is a fixed table: once it is full PostMessage says so and the
// messages already in it stay whole and in order.
TEST_F(QueueTest, FullQueueRefusesFurtherMessages) {
    HWND w = top_level();
    int taken = 0;
    // The count of accepted posts doubles as the number carried in wParam, so message i must come
    // out as the i-th. The loop ends only on a refusal and would not stop on a queue that grew
    // without limit.
    while (PostMessage(w, WM_USER, static_cast<WPARAM>(taken), 0))
        ++taken;
    // Only a lower bound is checked, so the size of the table may change as long as it holds at
    // least 100 messages.
    EXPECT_GE(taken, 100);
    MSG msg;
    for (int i = 0; i < taken; ++i) {
        // This has to be an ASSERT: after a failed peek msg would still hold the previous message
        // and the next comparison would mean nothing.
        ASSERT_TRUE(PeekMessage(&msg, 0, WM_USER, WM_USER, PM_REMOVE));
        ASSERT_EQ(msg.wParam, static_cast<WPARAM>(i));
    }
    // Exactly as many come out as were accepted, so the refused post left no entry behind.
    EXPECT_FALSE(PeekMessage(&msg, 0, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_TRUE(PostMessage(w, WM_USER, 0, 0)) << "room again once it is taken";
    PeekMessage(&msg, 0, WM_USER, WM_USER, PM_REMOVE);
}

// The message for b is posted first, so the search for a must step over it rather than stop at it.
// The child's message then comes before the parent's because the order is that of posting, not of
// the window tree.
TEST_F(QueueTest, WindowFilterTakesTheWindowAndItsDescendantsOnly) {
    HWND a = top_level();
    HWND a_child = child(a, 1);
    HWND b = top_level();
    PostMessage(b, WM_USER, 1, 0);
    PostMessage(a_child, WM_USER, 2, 0);
    PostMessage(a, WM_USER, 3, 0);

    std::vector<WPARAM> taken;
    MSG msg;
    while (PeekMessage(&msg, a, WM_USER, WM_USER, PM_REMOVE))
        taken.push_back(msg.wParam);
    EXPECT_EQ(taken, (std::vector<WPARAM>{2, 3}));
    // The message for b was skipped, not dropped, and is still there for a peek without a window
    // filter.
    ASSERT_TRUE(PeekMessage(&msg, 0, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, b);
}

// The test relies on 0x6543 not being the handle of a live window. The last peek shows that the
// refused post queued nothing either.
TEST_F(QueueTest, BadWindowsAreRefused) {
    EXPECT_EQ(SendMessage(0x6543, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_FALSE(PostMessage(0x6543, WM_USER, 0, 0));
    EXPECT_EQ(SetFocus(0x6543), 0);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, 0, WM_USER, WM_USER, PM_REMOVE));
}

// What a focused window receives, pumped with TranslateMessage, for each
// way of pressing a key on the headless host.
TEST_F(QueueTest, KeysArriveAsDownCharacterUp) {
    HWND w = top_level(WS_POPUP | WS_VISIBLE);
    SetFocus(w);
    // The press functions are plain function pointers, so their lambdas cannot capture anything;
    // the window appears only in the expected lists.
    struct Case {
        const char* name;
        void (*press)();
        std::vector<Seen> expected;
    };
    // Key messages carry the key and WM_CHAR the character, so a typed 'a' goes down as 'A'. An
    // arrow key makes no character at all. The full stop arrives with key code 0 and still has to
    // produce its WM_CHAR.
    std::vector<Case> cases = {
        {"Return",
         [] { HeadlessKeyPress(VK_RETURN); },
         {{w, WM_KEYDOWN, VK_RETURN}, {w, WM_CHAR, 0x0D}, {w, WM_KEYUP, VK_RETURN}}},
        {"Tab",
         [] { HeadlessKeyPress(VK_TAB); },
         {{w, WM_KEYDOWN, VK_TAB}, {w, WM_CHAR, 9}, {w, WM_KEYUP, VK_TAB}}},
        {"Escape",
         [] { HeadlessKeyPress(VK_ESCAPE); },
         {{w, WM_KEYDOWN, VK_ESCAPE}, {w, WM_CHAR, 0x1B}, {w, WM_KEYUP, VK_ESCAPE}}},
        {"Backspace",
         [] { HeadlessKeyPress(VK_BACK); },
         {{w, WM_KEYDOWN, VK_BACK}, {w, WM_CHAR, 8}, {w, WM_KEYUP, VK_BACK}}},
        {"Space",
         [] { HeadlessKeyPress(VK_SPACE); },
         {{w, WM_KEYDOWN, VK_SPACE}, {w, WM_CHAR, ' '}, {w, WM_KEYUP, VK_SPACE}}},
        {"Left arrow", [] { HeadlessKeyPress(VK_LEFT); }, {{w, WM_KEYDOWN, VK_LEFT}, {w, WM_KEYUP, VK_LEFT}}},
        {"typed a1.",
         [] { HeadlessType("a1."); },
         {{w, WM_KEYDOWN, 'A'},
          {w, WM_CHAR, 'a'},
          {w, WM_KEYUP, 'A'},
          {w, WM_KEYDOWN, '1'},
          {w, WM_CHAR, '1'},
          {w, WM_KEYUP, '1'},
          {w, WM_KEYDOWN, 0},
          {w, WM_CHAR, '.'},
          {w, WM_KEYUP, 0}}},
    };
    for (const Case& c : cases) {
        recorder().clear();
        c.press();
        pump();
        // Only the three key messages are compared, so other traffic that the pump delivers cannot
        // upset the expected order.
        EXPECT_EQ(recorder().only({WM_KEYDOWN, WM_KEYUP, WM_CHAR}), c.expected) << c.name;
    }
}

TEST_F(QueueTest, KeysGoToTheActiveWindowWhenNothingHasTheFocus) {
    HWND w = top_level(WS_POPUP | WS_VISIBLE);
    // The focus is cleared explicitly, so the result does not depend on what showing the window
    // did with it. The window stays the active one and is the fallback target for keys.
    SetFocus(0);
    recorder().clear();
    HeadlessKeyDown(VK_ESCAPE);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, w);
    // Lets the key go again so that the host is not left with Escape held down.
    HeadlessKeyUp(VK_ESCAPE);
}

// Each message names the other window in wParam: the loser is told who gains the focus, the gainer
// who lost it, and 0 means nobody. On a change from a to b the loser hears first.
TEST_F(QueueTest, FocusChangesTellBothWindows) {
    HWND w = top_level(WS_POPUP | WS_VISIBLE);
    HWND a = child(w, 1);
    HWND b = child(w, 2);
    // Starting with no focus makes the first SetFocus return 0 and the first WM_SETFOCUS carry 0.
    SetFocus(0);
    recorder().clear();

    EXPECT_EQ(SetFocus(a), 0);
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(SetFocus(b), b) << "no change, no messages";
    EXPECT_EQ(SetFocus(0), b);
    EXPECT_EQ(GetFocus(), 0);
    EXPECT_EQ(recorder().only({WM_SETFOCUS, WM_KILLFOCUS}), (std::vector<Seen>{
                                                                {a, WM_SETFOCUS, 0},
                                                                {a, WM_KILLFOCUS, b},
                                                                {b, WM_SETFOCUS, a},
                                                                {b, WM_KILLFOCUS, 0},
                                                            }));
}

TEST_F(QueueTest, TheCaptureTakesTheMouseWhereverThePointerIs) {
    // The windows do not touch: left covers x from 0 to 99 and right from 200 to 299. All three
    // mouse events fall on right, so only the capture can bring them to left.
    HWND left = top_level(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND right = top_level(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    EXPECT_EQ(SetCapture(left), 0);
    EXPECT_EQ(GetCapture(), left);
    recorder().clear();

    HeadlessMouseDown(250, 40);
    HeadlessMouseMove(260, 50);
    HeadlessMouseUp(260, 50);
    pump();
    std::vector<MSG> mouse;
    // The coordinates are in lParam, so this reads the full messages in details instead of the
    // shorter records that only() returns.
    for (const MSG& m : recorder().details) {
        if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) mouse.push_back(m);
    }
    ASSERT_EQ(mouse.size(), 3u);
    struct Expect {
        UINT message;
        WPARAM keys;
        int x, y;
    };
    // The client area of left starts at (0, 0) on the screen, so its client coordinates equal the
    // screen ones, even beyond its width of 100. The release carries no MK_LBUTTON because the
    // button is already up by then.
    Expect expected[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, 250, 40}, {WM_MOUSEMOVE, MK_LBUTTON, 260, 50}, {WM_LBUTTONUP, 0, 260, 50}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(mouse[i].hwnd, left) << i;
        EXPECT_EQ(mouse[i].message, expected[i].message) << i;
        EXPECT_EQ(mouse[i].wParam, expected[i].keys) << i;
        // Each coordinate is a signed 16-bit half of lParam; the cast to short keeps points left
        // of or above the window negative.
        EXPECT_EQ(static_cast<short>(LOWORD(mouse[i].lParam)), expected[i].x) << i;
        EXPECT_EQ(static_cast<short>(HIWORD(mouse[i].lParam)), expected[i].y) << i;
    }
    EXPECT_EQ(HeadlessTopWindow(), right) << "a press with the capture held raises nothing";

    ReleaseCapture();
    EXPECT_EQ(GetCapture(), 0);
    recorder().clear();
    // The same point as before now goes to the window under it. Its x becomes 250 - 200 = 50,
    // counted from the left edge of right.
    HeadlessClick(250, 40);
    pump();
    auto clicks = recorder().only({WM_LBUTTONDOWN, WM_LBUTTONUP});
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].hwnd, right);
    for (const MSG& m : recorder().details) {
        if (m.message == WM_LBUTTONUP) {
            EXPECT_EQ(static_cast<short>(LOWORD(m.lParam)), 50) << "client coordinates";
        }
    }
}

TEST_F(QueueTest, APressRaisesTheWindowUnderThePointer) {
    // The two squares share the area from (100, 100) up to (200, 200). The first click hits lower
    // alone; the second lies in both and must go to lower, which the first click raised.
    HWND lower = top_level(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    HWND upper = top_level(WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
    ASSERT_EQ(HeadlessTopWindow(), upper);
    HeadlessClick(20, 20);
    EXPECT_EQ(HeadlessTopWindow(), lower);
    EXPECT_EQ(GetActiveWindow(), lower);
    HeadlessClick(150, 150);
    EXPECT_EQ(HeadlessTopWindow(), lower) << "the overlap belongs to the window on top";
}

TEST_F(QueueTest, DraggingTheCaptionMovesTheWindow) {
    // The press at y 110 is ten pixels below the top edge, inside the caption. The pointer then
    // travels 60 right and 40 down, which takes the corner from (100, 100) to (160, 140) while the
    // size stays the same.
    HWND w = top_level(WS_OVERLAPPED | WS_BORDER, 100, 100, 300, 200, WS_EX_DLGMODALFRAME);
    ShowWindow(w, SW_SHOW);
    pump();
    recorder().clear();
    HeadlessMouseMove(200, 110);
    HeadlessMouseDown(200, 110);
    HeadlessMouseMove(230, 130);
    HeadlessMouseMove(260, 150);
    HeadlessMouseUp(260, 150);
    // The position is read before the test pumps again, so the window must have moved while the
    // input itself was coming in.
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 160);
    EXPECT_EQ(r.top, 140);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 200);
    pump();
    EXPECT_TRUE(recorder().only({WM_LBUTTONDOWN, WM_LBUTTONUP}).empty()) << "caption presses are not clicks";
    // The pixel lies in the new leftmost column, and it is read after the pump so that pending
    // painting has been done.
    EXPECT_EQ(HeadlessScreenPixel(160, 180), GetSysColor(COLOR_WINDOWFRAME)) << "the frame went along";

    HeadlessMouseMove(300, 300);
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 160) << "the drag ended with the release";

    HeadlessMouseDown(300, 300);   // in the client area: a click, not a drag
    HeadlessMouseMove(320, 320);
    HeadlessMouseUp(320, 320);
    GetWindowRect(w, &r);
    // Had this been taken for a drag, the left edge would now be at 180.
    EXPECT_EQ(r.left, 160);
}

// The state follows the messages taken from the queue, not the keyboard of
// the moment: a Tab taken after Shift was released still saw Shift down.
TEST_F(QueueTest, KeyStateIsThatOfTheMessageBeingHandled) {
    HWND w = top_level(WS_POPUP | WS_VISIBLE);
    SetFocus(w);
    // Empties the queue first, so that the loop below sees only what the key press adds.
    pump();
    HeadlessShiftKeyPress(VK_TAB);
    std::vector<std::pair<WPARAM, bool>> seen;
    MSG msg;
    while (PeekMessage(&msg, 0, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
        // GetKeyState reports a held key in its highest bit, which makes the value negative. The
        // 0x8000 mask further down tests the same bit.
        if (msg.message == WM_KEYDOWN) seen.push_back({msg.wParam, GetKeyState(VK_SHIFT) < 0});
    }
    // Shift already counts as down while its own WM_KEYDOWN is handled, so the state changes as
    // the message is taken, not afterwards.
    EXPECT_EQ(seen, (std::vector<std::pair<WPARAM, bool>>{{VK_SHIFT, true}, {VK_TAB, true}}));
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
    EXPECT_EQ(GetKeyState(VK_TAB), 0);
    HeadlessKeyDown(VK_SHIFT);
    pump();
    EXPECT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);
    HeadlessKeyUp(VK_SHIFT);
    pump();
}

// SetCursor returns the handle that was set before, so each call also checks the previous one.
// HeadlessCursor answers with the IDC_ number instead of a handle.
TEST_F(QueueTest, OnePointerShapeForTheProgram) {
    HCURSOR wait = LoadCursor(0, MAKEINTRESOURCE(IDC_WAIT));
    HCURSOR arrow = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
    HCURSOR beam = LoadCursor(0, MAKEINTRESOURCE(IDC_IBEAM));
    ASSERT_NE(wait, 0);
    ASSERT_NE(arrow, 0);
    ASSERT_NE(beam, 0);
    EXPECT_EQ(LoadCursor(0, MAKEINTRESOURCE(1234)), 0);
    SetCursor(arrow);
    EXPECT_EQ(SetCursor(wait), arrow);
    EXPECT_EQ(HeadlessCursor(), IDC_WAIT);
    EXPECT_EQ(SetCursor(beam), wait);
    EXPECT_EQ(HeadlessCursor(), IDC_IBEAM);
    SetCursor(arrow);
    EXPECT_EQ(HeadlessCursor(), IDC_ARROW);
}

TEST_F(QueueTest, CloseRequestArrivesAsAQueuedClose) {
    HWND w = top_level(WS_POPUP | WS_VISIBLE);
    HeadlessCloseRequest(w);
    MSG msg;
    // The peek has no filter and nothing was pumped here, so the close must be the first message
    // that the visible window's queue gives.
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, w);
    EXPECT_EQ(msg.message, WM_CLOSE);
    DispatchMessage(&msg);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(QueueTest, WaitingAsksTheIdleHookForInput) {
    HWND w = top_level(WS_POPUP | WS_VISIBLE);
    SetFocus(w);
    // With messages still queued WaitMessage could return at once and the hook would not be asked.
    pump();
    int calls = 0;
    // The hook holds a reference to the local counter, so it has to be removed before this test
    // returns.
    HeadlessSetIdleHook([&] {
        // The first call gives nothing; the second types a key.
        if (++calls == 2) HeadlessKeyPress(VK_SPACE);
        return true;
    });
    // After the first call the hook has answered true but nothing is queued, so the wait must ask
    // again; the key from the second call ends it.
    WaitMessage();
    HeadlessSetIdleHook(nullptr);
    EXPECT_EQ(calls, 2);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
}

TEST_F(QueueTest, AnIdleHookWithNothingMoreEndsTheProcess) {
    HWND w = top_level(WS_POPUP | WS_VISIBLE);
    pump();
    (void)w;
    // The block runs in a child process, so its exit does not end the test run. If GetMessage
    // returned, exit(0) would give a different code and the test would fail.
    EXPECT_EXIT(
        {
            HeadlessSetIdleHook([] { return false; });
            MSG msg;
            GetMessage(&msg, 0, 0, 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(kHeadlessScriptEnded), "no more input");
    // With no hook set there is nobody to ask for input, and waiting ends with the same exit code.
    // This time the wait is WaitMessage, so both ways of waiting are covered.
    EXPECT_EXIT(
        {
            HeadlessSetIdleHook(nullptr);
            WaitMessage();
            std::exit(0);
        },
        ::testing::ExitedWithCode(kHeadlessScriptEnded), "");
}

}   // namespace
}   // namespace core_test
