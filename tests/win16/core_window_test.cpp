// Windows and classes: the messages around creation and destruction, class
// names, texts, geometry and the focus that showing a window gives.
#include <strings.h>

#include <cstring>
#include <string>

#include "core_fixture.h"

namespace core_test {
namespace {

using WindowTest = CoreTest;

// WM_SHOWWINDOW is in the list so that its absence for a hidden window is checked as well.
const std::initializer_list<UINT> kLifeMessages = {WM_NCCREATE, WM_CREATE, WM_SHOWWINDOW, WM_DESTROY,
                                                   WM_NCDESTROY};

TEST_F(WindowTest, CreationSendsNcCreateThenCreateThenShowForVisibleWindows) {
    HWND parent = top_level();
    ASSERT_NE(parent, 0);
    EXPECT_EQ(recorder().only(kLifeMessages),
              (std::vector<Seen>{{parent, WM_NCCREATE, 0}, {parent, WM_CREATE, 0}}));

    recorder().clear();
    // The position, size and id all differ from one another, so a pair of swapped arguments would
    // show in the CREATESTRUCT checks. For a child window the menu argument carries the control
    // id, here 42.
    HWND c = CreateWindow(kRecorderClass, "Name", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 6, 70, 80, parent, 42, 0,
                          nullptr);
    ASSERT_NE(c, 0);
    EXPECT_EQ(recorder().only(kLifeMessages),
              (std::vector<Seen>{{c, WM_NCCREATE, 0}, {c, WM_CREATE, 0}, {c, WM_SHOWWINDOW, TRUE}}));
    // These are the values the window procedure was given during creation, as the recorder kept
    // them.
    const CREATESTRUCT& cs = recorder().last_create;
    EXPECT_EQ(cs.x, 5);
    EXPECT_EQ(cs.y, 6);
    EXPECT_EQ(cs.cx, 70);
    EXPECT_EQ(cs.cy, 80);
    EXPECT_EQ(cs.hwndParent, parent);
    EXPECT_EQ(cs.hMenu, 42);
    EXPECT_EQ(cs.style, WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    EXPECT_STREQ(cs.lpszName, "Name");
    EXPECT_EQ(GetDlgCtrlID(c), 42);
    EXPECT_EQ(GetDlgItem(parent, 42), c);
    EXPECT_EQ(GetParent(c), parent);
    EXPECT_FALSE(IsWindowVisible(c)) << "the parent is still hidden";
}

TEST_F(WindowTest, CreateAnsweredWithMinusOneDestroysTheWindowAndFails) {
    recorder().fail_create = true;
    HWND h = top_level();
    EXPECT_EQ(h, 0);
    // Guards the front() below, which must not be called on an empty vector.
    ASSERT_GE(recorder().seen.size(), 2u);
    // A failed creation returns 0, so the handle the window briefly had can be learned only from
    // the recorded messages.
    HWND made = recorder().seen.front().hwnd;
    // The failed window still goes through both destruction messages, so a procedure can release
    // there what it set up in WM_NCCREATE or WM_CREATE.
    EXPECT_EQ(recorder().only(kLifeMessages),
              (std::vector<Seen>{
                  {made, WM_NCCREATE, 0}, {made, WM_CREATE, 0}, {made, WM_DESTROY, 0}, {made, WM_NCDESTROY, 0}}));
    EXPECT_FALSE(IsWindow(made));
}

// The three calls fail for an unknown class, a child without a parent and a child whose parent
// handle is not a window. The empty record shows that each is refused before a window procedure
// hears of it.
TEST_F(WindowTest, UnknownClassOrMissingParentGivesNoWindow) {
    EXPECT_EQ(CreateWindow("NoSuchClass", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(CreateWindow(kRecorderClass, "", WS_CHILD, 0, 0, 10, 10, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(CreateWindow(kRecorderClass, "", WS_CHILD, 0, 0, 10, 10, 0x7777, 0, 0, nullptr), 0);
    EXPECT_TRUE(recorder().seen.empty());
}

// Parent P with children A (which has A1) and B, created in that order.
TEST_F(WindowTest, DestroyTakesTheChildrenAlongInWindowsOrder) {
    HWND p = top_level(WS_POPUP | WS_VISIBLE);
    HWND a = child(p, 1);
    HWND a1 = child(a, 11);
    HWND b = child(p, 2);
    // Focus, capture and queued messages are spread over different descendants, so destroying p
    // has to clear each of them for windows it was not called on directly.
    SetFocus(a1);
    SetCapture(b);
    PostMessage(a, WM_USER, 0, 0);
    PostMessage(a1, WM_USER, 0, 0);
    recorder().clear();

    EXPECT_TRUE(DestroyWindow(p));
    // The focus goes first, while all the windows still exist. WM_DESTROY then runs from the
    // parent down (p, a, a1, b), and WM_NCDESTROY from the children up (a1, a, b, p), so a
    // parent's last message follows those of its children.
    EXPECT_EQ(recorder().only({WM_KILLFOCUS, WM_DESTROY, WM_NCDESTROY}), (std::vector<Seen>{
                                                                             {a1, WM_KILLFOCUS, 0},
                                                                             {p, WM_DESTROY, 0},
                                                                             {a, WM_DESTROY, 0},
                                                                             {a1, WM_DESTROY, 0},
                                                                             {b, WM_DESTROY, 0},
                                                                             {a1, WM_NCDESTROY, 0},
                                                                             {a, WM_NCDESTROY, 0},
                                                                             {b, WM_NCDESTROY, 0},
                                                                             {p, WM_NCDESTROY, 0},
                                                                         }));
    for (HWND h : {p, a, a1, b})
        EXPECT_FALSE(IsWindow(h)) << "window " << h;
    EXPECT_EQ(GetFocus(), 0);
    EXPECT_EQ(GetCapture(), 0);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, 0, WM_USER, WM_USER, PM_REMOVE)) << "queued for a destroyed window";
    // A second call on the dead handle must fail rather than run the destruction again.
    EXPECT_FALSE(DestroyWindow(p));
}

// The middle child is removed, so the links of both neighbours have to be joined again. Siblings
// are kept in creation order, which makes a the first child and c the one after it.
TEST_F(WindowTest, DestroyingOneChildLeavesItsSiblingsInOrder) {
    HWND p = top_level();
    HWND a = child(p, 1);
    HWND b = child(p, 2);
    HWND c = child(p, 3);
    DestroyWindow(b);
    EXPECT_EQ(GetWindow(p, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), c);
    EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), 0);
    EXPECT_EQ(GetWindow(c, GW_HWNDPREV), a);
    EXPECT_EQ(GetDlgItem(p, 2), 0);
}

TEST_F(WindowTest, ClassNamesMatchWhateverTheirCase) {
    HWND p = top_level();
    struct Case {
        const char* asked;
        const char* registered;
    };
    for (Case c : {Case{"BUTTON", "BUTTON"}, Case{"Button", "BUTTON"}, Case{"button", "BUTTON"},
                   Case{"ListBox", "LISTBOX"}, Case{"LISTBOX", "LISTBOX"}, Case{"Static", "STATIC"},
                   Case{"edit", "EDIT"}, Case{"corerecorder", kRecorderClass}}) {
        HWND h = child(p, 7, WS_VISIBLE, 0, 0, 40, 20, c.asked);
        ASSERT_NE(h, 0) << c.asked;
        char name[32];
        GetClassName(h, name, sizeof name);
        // The comparison ignores case because it matters only that the right class was found, not
        // how its name is spelled when read back.
        EXPECT_TRUE(strcasecmp(name, c.registered) == 0) << "asked " << c.asked << ", got " << name;
        DestroyWindow(h);
    }
    WNDCLASS again{};
    again.lpfnWndProc = DefWindowProc;
    again.lpszClassName = "COREREcorder";
    // The name differs from the recorder's class only in case, so registration has to look names
    // up in the same way as creation does.
    EXPECT_EQ(RegisterClass(&again), 0) << "a second class of the same name in another case";
}

// The limit counts the terminating null. With a limit of 5 four characters and the null are
// written; the seven letters of the title first fit whole at 8.
TEST_F(WindowTest, GetWindowTextCopiesAtMostOneLessThanTheBuffer) {
    HWND h = top_level(WS_POPUP, 0, 0, 10, 10, 0, "Kelvora");
    struct Case {
        int max;
        int copied;
        const char* text;
    };
    for (Case c : {Case{1, 0, ""}, Case{2, 1, "K"}, Case{5, 4, "Kelv"}, Case{7, 6, "Kelvor"},
                   Case{8, 7, "Kelvora"}, Case{50, 7, "Kelvora"}}) {
        char buffer[64];
        // The filler makes a stray write visible: buffer[c.max] is the first byte the call may not
        // touch. The largest limit is 50, so that index stays inside the 64 bytes.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(GetWindowText(h, buffer, c.max), c.copied) << "max " << c.max;
        EXPECT_STREQ(buffer, c.text) << "max " << c.max;
        EXPECT_EQ(buffer[c.max], '#') << "wrote past the buffer, max " << c.max;
    }
    // With a limit of 0 there is no room even for the null, so the buffer must be left exactly as
    // it was.
    char untouched[4] = "abc";
    EXPECT_EQ(GetWindowText(h, untouched, 0), 0);
    EXPECT_STREQ(untouched, "abc");

    EXPECT_TRUE(SetWindowText(h, "Changed title"));
    EXPECT_EQ(GetWindowTextLength(h), 13);
    // A null text is accepted and means an empty title.
    EXPECT_TRUE(SetWindowText(h, nullptr));
    EXPECT_EQ(GetWindowTextLength(h), 0);
}

TEST_F(WindowTest, OuterSizeIsAsAskedAndTheFrameComesOutOfIt) {
    struct Case {
        DWORD style;
        DWORD ex;
        bool caption;
    };
    // An overlapped window gets a caption without asking for WS_CAPTION, whereas a popup needs the
    // full WS_CAPTION. WS_DLGFRAME alone gives it a frame but no caption.
    for (Case c : {Case{WS_OVERLAPPED | WS_BORDER, WS_EX_DLGMODALFRAME, true}, Case{WS_POPUP, 0, false},
                   Case{WS_POPUP | WS_DLGFRAME, WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, false},
                   Case{WS_POPUP | WS_CAPTION, 0, true}}) {
        HWND h = top_level(c.style, 150, 152, 500, 275, c.ex);
        RECT outer, client;
        GetWindowRect(h, &outer);
        GetClientRect(h, &client);
        EXPECT_EQ(outer.left, 150);
        EXPECT_EQ(outer.top, 152);
        EXPECT_EQ(outer.right - outer.left, 500);
        EXPECT_EQ(outer.bottom - outer.top, 275);
        EXPECT_EQ(client.left, 0);
        EXPECT_EQ(client.top, 0);
        // Client rectangles start at (0, 0), so the thickness of the frame shows only once the
        // client origin is converted to screen coordinates.
        POINT origin{0, 0};
        ClientToScreen(h, &origin);
        int top_inset = origin.y - outer.top;
        int side_inset = origin.x - outer.left;
        // The left and right frames are equally wide, so the client width plus twice the left
        // inset must give back the outer width.
        EXPECT_EQ(outer.right - outer.left, client.right + 2 * side_inset);
        int expected_caption = c.caption ? 20 : 0;
        // The top inset holds the frame and the caption. Taking off the side inset removes the
        // frame's share and leaves the caption height of 20, or 0 without a caption.
        EXPECT_EQ(top_inset - side_inset, expected_caption) << "style " << c.style;
        POINT back = origin;
        ScreenToClient(h, &back);
        EXPECT_EQ(back.x, 0);
        EXPECT_EQ(back.y, 0);
    }
}

// The border takes one pixel from each side, so 120 by 30 becomes 118 by 28. The popup parent has
// no frame of its own, so the child sits at 40 + 10 = 50 and 50 + 60 = 110, and its client area
// starts one pixel further in, at (51, 111).
TEST_F(WindowTest, BorderedChildHasAClientAreaInsetByOnePixel) {
    HWND p = top_level(WS_POPUP, 40, 50, 300, 200);
    HWND plain = child(p, 1, WS_VISIBLE, 10, 20, 120, 30);
    HWND bordered = child(p, 2, WS_VISIBLE | WS_BORDER, 10, 60, 120, 30);
    RECT r;
    GetClientRect(plain, &r);
    EXPECT_EQ(r.right, 120);
    EXPECT_EQ(r.bottom, 30);
    GetClientRect(bordered, &r);
    EXPECT_EQ(r.right, 118);
    EXPECT_EQ(r.bottom, 28);
    GetWindowRect(bordered, &r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 110);
    POINT pt{0, 0};
    ClientToScreen(bordered, &pt);
    EXPECT_EQ(pt.x, 51);
    EXPECT_EQ(pt.y, 111);
}

// The headless screen has a fixed size of 800 by 600, and the desktop window and the system
// metrics must agree on it.
TEST_F(WindowTest, DesktopClientAreaIsTheScreen) {
    RECT r;
    GetClientRect(GetDesktopWindow(), &r);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 600);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
}

// The main window is shown with its focus going to the first tab stop; a
// disabled or hidden tab stop and a control without one are passed by.
TEST_F(WindowTest, ShowGivesTheFocusToTheFirstUsableTabStop) {
    HWND w = top_level(WS_OVERLAPPED | WS_BORDER, 100, 100, 400, 300, WS_EX_DLGMODALFRAME);
    child(w, 1, WS_VISIBLE);                              // no tab stop
    child(w, 2, WS_VISIBLE | WS_TABSTOP | WS_DISABLED);   // disabled
    child(w, 3, WS_TABSTOP);                              // hidden
    HWND wanted = child(w, 4, WS_VISIBLE | WS_TABSTOP);
    // A second usable tab stop shows that the first one in creation order is chosen, not just any
    // that would do.
    child(w, 5, WS_VISIBLE | WS_TABSTOP);
    recorder().clear();

    // ShowWindow returns whether the window was visible before: false here, true for the repeated
    // call below.
    EXPECT_FALSE(ShowWindow(w, SW_SHOW));
    EXPECT_EQ(GetFocus(), wanted);
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(HeadlessTopWindow(), w);
    EXPECT_TRUE(IsWindowVisible(wanted));
    EXPECT_EQ(recorder().only({WM_SHOWWINDOW, WM_SETFOCUS}),
              (std::vector<Seen>{{w, WM_SHOWWINDOW, TRUE}, {wanted, WM_SETFOCUS, 0}}));

    HWND later = GetDlgItem(w, 5);
    SetFocus(later);
    // Showing the window again must not run the search for a tab stop, or the focus would jump
    // back to control 4.
    EXPECT_TRUE(ShowWindow(w, SW_SHOW));
    EXPECT_EQ(GetFocus(), later) << "the focus was already inside";
}

TEST_F(WindowTest, HidingTheFocusWindowTakesTheFocusAway) {
    HWND w = top_level(WS_POPUP | WS_VISIBLE);
    HWND c = child(w, 1, WS_VISIBLE | WS_TABSTOP);
    SetFocus(c);
    // Only the child is hidden. Its parent stays visible, but the focus is dropped and not handed
    // on to it.
    ShowWindow(c, SW_HIDE);
    EXPECT_EQ(GetFocus(), 0);
    EXPECT_FALSE(IsWindowVisible(c));
}

TEST_F(WindowTest, TopmostWindowsStayAboveOthers) {
    // The topmost window is created first, so by age alone the later one would cover it. The point
    // (70, 70) lies inside both, which lets WindowFromPoint confirm the stacking.
    HWND box = top_level(WS_POPUP | WS_VISIBLE, 50, 50, 100, 100, WS_EX_TOPMOST);
    HWND plain = top_level(WS_POPUP | WS_VISIBLE, 60, 60, 100, 100);
    EXPECT_EQ(HeadlessTopWindow(), box);
    EXPECT_EQ(WindowFromPoint({70, 70}), box);
    DestroyWindow(box);
    EXPECT_EQ(HeadlessTopWindow(), plain);
    EXPECT_EQ(WindowFromPoint({70, 70}), plain);
    EXPECT_EQ(GetActiveWindow(), plain) << "the window left on top becomes active";
}

TEST_F(WindowTest, DefaultProcedureAnswersColoursFontAndClose) {
    HWND w = top_level(WS_POPUP | WS_VISIBLE);
    HDC hdc = GetDC(w);
    // These odd colours are put in beforehand so that the later checks can tell whether
    // WM_CTLCOLOR really replaced them.
    SetTextColor(hdc, RGB(1, 2, 3));
    SetBkColor(hdc, RGB(4, 5, 6));
    // The lParam carries the window in its low word and the kind of control in its high word. The
    // answer is the brush, while the colours are set on the DC as a side effect.
    LRESULT brush = DefWindowProc(w, WM_CTLCOLOR, hdc, MAKELPARAM(w, CTLCOLOR_EDIT));
    EXPECT_EQ(brush, GetSysColorBrush(COLOR_WINDOW));
    // SetTextColor and SetBkColor return the previous value, so here they serve to read what the
    // default procedure set.
    EXPECT_EQ(SetTextColor(hdc, 0), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(SetBkColor(hdc, 0), GetSysColor(COLOR_WINDOW));
    ReleaseDC(w, hdc);

    HFONT font = GetStockObject(SYSTEM_FONT);
    SendMessage(w, WM_SETFONT, font, MAKELPARAM(FALSE, 0));
    EXPECT_EQ(SendMessage(w, WM_GETFONT, 0, 0), font);

    SendMessage(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(w));
}

// The background belongs to the class and not to this one window, so the change reaches other
// windows of the class until it is undone.
TEST_F(WindowTest, ClassBackgroundCanBeChangedAfterCreation) {
    HWND w = top_level(WS_POPUP | WS_VISIBLE, 200, 200, 60, 40);
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    HBRUSH old = SetClassWord(w, GCW_HBRBACKGROUND, grey);
    EXPECT_EQ(GetClassWord(w, GCW_HBRBACKGROUND), grey);
    // The TRUE asks for the background to be erased, which is the step that uses the new brush.
    // The pixel read afterwards is in the middle of the 60 by 40 window.
    InvalidateRect(w, nullptr, TRUE);
    pump();
    EXPECT_EQ(HeadlessScreenPixel(230, 220), RGB(128, 128, 128));
    // The old brush goes back before the grey one is deleted; otherwise the class would keep a
    // handle to a deleted object.
    SetClassWord(w, GCW_HBRBACKGROUND, old);
    DestroyWindow(w);
    DeleteObject(grey);
}

}   // namespace
}   // namespace core_test
