// The button class: what an owner-drawn button asks its parent to draw and
// when, the press-and-release rules shared by every button, and the look of
// push buttons.
#include <vector>

#include "controls_fixture.h"

namespace controls_test {
namespace {

constexpr WORD kButtonId = 200;
// The state bits expected in a drawing request while the button is held down and has the focus;
// letting it up leaves ODS_FOCUS alone.
constexpr UINT kPressedFocused = ODS_SELECTED | ODS_FOCUS;

class OwnerDrawButton : public ControlTest {
protected:
    // The focus is parked on the label so that the button starts without it. The drawing caused by
    // creating the windows is pumped through and forgotten, so a test sees just the events it
    // causes itself.
    void SetUp() override {
        ControlTest::SetUp();
        m_button = make("BUTTON", "", WS_TABSTOP | BS_OWNERDRAW, 20, 20, 63, 39, kButtonId);
        m_label = make("STATIC", "elsewhere", SS_LEFT, 200, 20, 80, 20, 300);
        SetFocus(m_label);
        pump();
        forget_events();
    }
    HWND m_button = 0;
    HWND m_label = 0;
};

// The parent fills the item with red. The button is 63 by 39, so (0, 0) and (62, 38) are its
// opposite corners, while (19, 19) in the parent is the pixel diagonally outside its place at (20,
// 20).
TEST_F(OwnerDrawButton, PaintAsksParentToDrawWholeButtonIntoItsOwnArea) {
    parent_log().paint_items = RGB(255, 0, 0);
    InvalidateRect(m_button, nullptr, TRUE);
    pump();
    EXPECT_EQ(events(), (std::vector<Event>{draw(ODA_DRAWENTIRE, 0)}));
    EXPECT_TRUE(parent_log().checked_items) << "CtlType, CtlID, hDC or rcItem wrong";
    EXPECT_EQ(pixel(m_button, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(pixel(m_button, 62, 38), RGB(255, 0, 0));
    EXPECT_NE(pixel(m_parent, 19, 19), RGB(255, 0, 0)) << "the button's DC reached outside the button";
}

TEST_F(OwnerDrawButton, PressMoveOffMoveBackAndReleaseInside) {
    // Giving the focus beforehand keeps the ODA_FOCUS request out of the list, which then shows
    // the press alone.
    SetFocus(m_button);
    pump();
    forget_events();
    mouse_down(m_button, 10, 10);
    // Column 100 is well past the 63-pixel width. The button still gets the move because it holds
    // the capture since the press.
    mouse_move(m_button, 100, 10);
    mouse_move(m_button, 10, 10);
    mouse_up(m_button, 10, 10);
    std::vector<Event> expected{
        draw(ODA_SELECT, kPressedFocused),   // pressed
        draw(ODA_SELECT, ODS_FOCUS),         // moved off
        draw(ODA_SELECT, kPressedFocused),   // back on
        draw(ODA_SELECT, ODS_FOCUS),         // released
        command(kButtonId, BN_CLICKED),
    };
    EXPECT_EQ(events(), expected);
    // The release has to give the capture back, or later mouse input would keep going to this
    // button.
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(OwnerDrawButton, ReleaseOutsideSendsNoCommand) {
    SetFocus(m_button);
    pump();
    forget_events();
    mouse_down(m_button, 10, 10);
    EXPECT_EQ(GetCapture(), m_button);
    // Row 60 lies below the 39-pixel height. Moving there already draws the button up, so the
    // release outside adds neither a drawing nor a command.
    mouse_move(m_button, 10, 60);
    mouse_up(m_button, 10, 60);
    EXPECT_EQ(events(), (std::vector<Event>{draw(ODA_SELECT, kPressedFocused), draw(ODA_SELECT, ODS_FOCUS)}));
    EXPECT_EQ(GetCapture(), 0);
}

// Here the button starts without the focus, so the press brings the focus drawing first, and the
// pressed drawing that follows already carries ODS_FOCUS.
TEST_F(OwnerDrawButton, ClickTakesTheFocusFirst) {
    click(m_button, 30, 20);
    std::vector<Event> expected{
        draw(ODA_FOCUS, ODS_FOCUS),
        draw(ODA_SELECT, kPressedFocused),
        draw(ODA_SELECT, ODS_FOCUS),
        command(kButtonId, BN_CLICKED),
    };
    EXPECT_EQ(events(), expected);
    EXPECT_EQ(GetFocus(), m_button);
}

TEST_F(OwnerDrawButton, SetWindowTextRedrawsAtOnceWithNewText) {
    SetWindowText(m_button, "804,836,,,&+");
    // No pump: the drawing must happen inside the call.
    EXPECT_EQ(events(), (std::vector<Event>{draw(ODA_DRAWENTIRE, 0, "804,836,,,&+")}));

    // While hidden, the button takes the new text but asks for no drawing.
    ShowWindow(m_button, SW_HIDE);
    forget_events();
    SetWindowText(m_button, "836");
    EXPECT_EQ(events(), std::vector<Event>{}) << "a hidden button was drawn";
    EXPECT_EQ(text_of(m_button), "836");
}

// The first request reports the focus gained, the second has a state of 0 because it is gone.
TEST_F(OwnerDrawButton, FocusChangesAskForFocusDrawing) {
    SetFocus(m_button);
    SetFocus(m_label);
    pump();
    EXPECT_EQ(events(), (std::vector<Event>{draw(ODA_FOCUS, ODS_FOCUS), draw(ODA_FOCUS, 0)}));
}

TEST_F(OwnerDrawButton, SpaceClicksOnRelease) {
    SetFocus(m_button);
    pump();
    forget_events();
    HeadlessKeyDown(VK_SPACE);
    pump();
    // The press alone sends no command; that waits for the key to come up.
    EXPECT_EQ(events(), (std::vector<Event>{draw(ODA_SELECT, kPressedFocused)}));
    EXPECT_EQ(SendMessage(m_button, BM_GETSTATE, 0, 0), BST_PUSHED | BST_FOCUS);
    HeadlessKeyUp(VK_SPACE);
    pump();
    // The events were not forgotten in between, so the list still begins with the drawing from the
    // key press.
    EXPECT_EQ(events(), (std::vector<Event>{draw(ODA_SELECT, kPressedFocused), draw(ODA_SELECT, ODS_FOCUS),
                                            command(kButtonId, BN_CLICKED)}));
}

// The button goes up before it reports the loss of focus, and this is why the second drawing still
// has ODS_FOCUS. The key then comes up with the label focused, so no BN_CLICKED may follow.
TEST_F(OwnerDrawButton, LosingFocusWhileSpaceIsDownCancelsTheClick) {
    SetFocus(m_button);
    pump();
    forget_events();
    HeadlessKeyDown(VK_SPACE);
    pump();
    SetFocus(m_label);
    HeadlessKeyUp(VK_SPACE);
    pump();
    std::vector<Event> expected{
        draw(ODA_SELECT, kPressedFocused),
        draw(ODA_SELECT, ODS_FOCUS),
        draw(ODA_FOCUS, 0),
    };
    EXPECT_EQ(events(), expected);
}

// ---------------------------------------------------------------------------
// Push buttons

class PushButton : public ControlTest {
protected:
    // Makes an ordinary and a default button side by side, with command numbers 1 and 2, and
    // leaves the focus on an empty label so that neither has it at the start.
    void SetUp() override {
        ControlTest::SetUp();
        parent_log().colors = CtlColors::Parent;
        m_push = make("BUTTON", "OK", WS_TABSTOP | BS_PUSHBUTTON, 20, 20, 60, 24, 1);
        m_default = make("BUTTON", "Try", WS_TABSTOP | BS_DEFPUSHBUTTON, 100, 20, 60, 24, 2);
        m_label = make("STATIC", "", SS_LEFT, 200, 100, 20, 20, 300);
        SetFocus(m_label);
        pump();
        forget_events();
    }
    HWND m_push = 0;
    HWND m_default = 0;
    HWND m_label = 0;
};

TEST_F(PushButton, PressMoveOffAndReleaseChoosesNothing) {
    // Looks at the pushed bit alone, because BM_GETSTATE also reports the focus, which the press
    // may have brought.
    auto pushed = [&] { return (SendMessage(m_push, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; };
    mouse_down(m_push, 30, 12);
    EXPECT_TRUE(pushed());
    mouse_move(m_push, 30, 40);
    EXPECT_FALSE(pushed()) << "still pressed with the pointer off the button";
    mouse_move(m_push, 30, 12);
    EXPECT_TRUE(pushed());
    // The button is left a second time, now past its left edge, so the release happens outside
    // after it had been pressed again.
    mouse_move(m_push, -5, 12);
    mouse_up(m_push, -5, 12);
    EXPECT_FALSE(pushed());
    // These buttons draw themselves and send no drawing requests, so an empty list means that no
    // command was sent.
    EXPECT_EQ(events(), std::vector<Event>{});
    EXPECT_EQ(GetCapture(), 0);

    click(m_push, 30, 12);
    EXPECT_EQ(events(), (std::vector<Event>{command(1, BN_CLICKED)}));
}

TEST_F(PushButton, SpaceClicksTheFocusedButton) {
    SetFocus(m_default);
    key(VK_SPACE);
    EXPECT_EQ(events(), (std::vector<Event>{command(2, BN_CLICKED)}));
}

// The dialog manager reads these codes to tell which button is the default one. An owner-drawn
// button answers as neither kind, so it cannot take over or give up that role by its code.
TEST_F(PushButton, DialogCodeFollowsTheStyle) {
    struct Case {
        HWND button;
        UINT expected;
    };
    const Case cases[] = {
        {m_push, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {m_default, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessage(c.button, WM_GETDLGCODE, 0, 0), c.expected);
    HWND owner = make("BUTTON", "", BS_OWNERDRAW, 20, 100, 63, 39, 3);
    EXPECT_EQ(SendMessage(owner, WM_GETDLGCODE, 0, 0), DLGC_BUTTON);

    // Swaps the two roles, as a dialog does when the default moves. The codes must follow, and so
    // must the look: (1, 1) is white on an ordinary button and black under the thicker default
    // outline.
    SendMessage(m_default, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SendMessage(m_push, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(SendMessage(m_default, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
    EXPECT_EQ(SendMessage(m_push, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    EXPECT_EQ(pixel(m_push, 1, 1), RGB(0, 0, 0)) << "BM_SETSTYLE did not give the default outline";
}

// The buttons are 60 by 24, so (58, 22) is one pixel in from the bottom right corner. The default
// outline is one pixel thicker, which moves the highlight from (1, 1) to (2, 2). A pressed button
// keeps one shadow line at the top left, and the places of the highlight and the lower shadow turn
// to face colour.
TEST_F(PushButton, LookOfNormalDefaultAndPressedButtons) {
    const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
    const COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW);
    struct Case {
        const char* what;
        bool is_default;
        bool pressed;
        int x, y;
        COLORREF expected;
    };
    const Case cases[] = {
        {"cut corner shows the parent", false, false, 0, 0, kParentColor},
        {"outline", false, false, 1, 0, black},
        {"outline", false, false, 0, 12, black},
        {"highlight", false, false, 1, 1, white},
        {"highlight, second pixel", false, false, 2, 2, white},
        {"shadow", false, false, 58, 22, shadow},
        {"face", false, false, 5, 5, face},
        {"sunken edge", false, true, 1, 1, shadow},
        {"no highlight when pressed", false, true, 2, 2, face},
        {"no shadow when pressed", false, true, 57, 21, face},
        {"default: cut corner", true, false, 0, 0, kParentColor},
        {"default: thicker outline", true, false, 1, 1, black},
        {"default: highlight inside it", true, false, 2, 2, white},
    };
    for (const Case& c : cases) {
        HWND button = c.is_default ? m_default : m_push;
        SendMessage(button, BM_SETSTATE, c.pressed, 0);
        EXPECT_EQ(pixel(button, c.x, c.y), c.expected) << c.what << " at " << c.x << "," << c.y;
        // Lets the button up again, since the cases share the two buttons and the next one may
        // expect the normal look.
        SendMessage(button, BM_SETSTATE, FALSE, 0);
    }
}

// The leftmost column with caption ink (black) inside the face.
int leftmost_ink(HWND button) {
    RECT r;
    GetClientRect(button, &r);
    // Three pixels are skipped on each side to keep the black outline from counting as ink. Going
    // column by column makes the first hit the leftmost; -1 means no caption was found.
    for (int x = 3; x < r.right - 3; ++x)
        for (int y = 3; y < r.bottom - 3; ++y)
            if (pixel(button, x, y) == RGB(0, 0, 0)) return x;
    return -1;
}

TEST_F(PushButton, CaptionBlanksAreKeptAndPressShiftsIt) {
    // Both buttons are 60 wide and centre their captions. Four trailing blanks make the text
    // wider, so its OK must begin further left than on the plain button.
    HWND padded = make("BUTTON", "OK    ", BS_PUSHBUTTON, 20, 60, 60, 24, 4);
    int plain = leftmost_ink(m_push);
    ASSERT_GT(plain, 0) << "no caption drawn";
    EXPECT_LT(leftmost_ink(padded), plain) << "trailing blanks of the caption were dropped";

    SendMessage(m_push, BM_SETSTATE, TRUE, 0);
    EXPECT_EQ(leftmost_ink(m_push), plain + 1) << "pressed caption not moved right";
}

}   // namespace
}   // namespace controls_test
