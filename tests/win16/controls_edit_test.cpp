// The edit class: typing and caret keys, what a password field shows, the
// width rule that refuses characters, and that a password never leaves its
// field except through GetWindowText. (Selection, paste and the dialog's
// Tab: controls_edit_selection_test.cpp.)
#include <string>
#include <vector>

#include <win16_host.h>

#include "controls_fixture.h"

namespace controls_test {
namespace {

// Drives edit controls with simulated keys, clicks and direct messages on the headless host, then
// checks their text, caret, parent notifications, bell count, clipboard and pixels. Every test
// starts with two empty fields, one plain and one with ES_PASSWORD, on the parent window that logs
// commands. Typed keys go to the window with the focus, so SetFocus has to come before type or
// key. Those helpers empty the message queue before they return, so results can be checked at
// once; after a bare SetFocus, the tests that read pixels call pump themselves.
constexpr WORD kPlainId = 101;
constexpr WORD kPasswordId = 102;
// Text gets the client width less twice this: 118 - 4 = 114 pixels in a field 120 wide.
// stars_that_fit has the same 2 written into it, so both must change together.
constexpr int kMargin = 2;   // blank pixels each side of the text

class EditField : public ControlTest {
protected:
    // The base SetUp runs first because make needs m_parent. The log is cleared last, so that
    // nothing sent while the fields are made counts in the exact event comparisons.
    void SetUp() override {
        ControlTest::SetUp();
        m_plain = make("EDIT", "", WS_BORDER | WS_TABSTOP, 10, 10, 200, 30, kPlainId);
        m_password = make("EDIT", "", WS_BORDER | WS_TABSTOP | ES_PASSWORD, 10, 50, 120, 30, kPasswordId);
        forget_events();
    }
    // The low word of EM_GETSEL is the start of the selection, which equals the caret only while
    // nothing is selected.
    int caret(HWND hwnd) { return LOWORD(SendMessage(hwnd, EM_GETSEL, 0, 0)); }
    HWND m_plain = 0;
    HWND m_password = 0;
};

TEST_F(EditField, TypingInsertsAtTheCaretAndNotifiesEachChange) {
    SetFocus(m_plain);
    type("abc");
    EXPECT_EQ(text_of(m_plain), "abc");
    EXPECT_EQ(caret(m_plain), 3);
    // parent_proc logs every WM_COMMAND, so this exact list also fails if taking the focus sends
    // the parent a notification.
    EXPECT_EQ(events(), (std::vector<Event>{command(kPlainId, EN_CHANGE), command(kPlainId, EN_CHANGE),
                                            command(kPlainId, EN_CHANGE)}));
}

TEST_F(EditField, CaretKeysBackspaceAndDelete) {
    struct Step {
        UINT vk;   // a key, or 0 for the character
        char ch;
    };
    struct Case {
        std::vector<Step> steps;   // from "abcd" with the caret at the end
        const char* text;
        int caret;
    };
    // In the third case Home and Right put the caret at 1 and Delete removes the b after it,
    // leaving "acd" with the caret still at 1. Backspace and Left at the start, like Delete and
    // Right at the end, must change nothing.
    const Case cases[] = {
        {{{VK_HOME, 0}, {0, 'X'}}, "Xabcd", 1},
        {{{VK_BACK, 0}}, "abc", 3},
        {{{VK_HOME, 0}, {VK_RIGHT, 0}, {VK_DELETE, 0}}, "acd", 1},
        {{{VK_LEFT, 0}, {VK_LEFT, 0}, {0, 'Z'}}, "abZcd", 3},
        {{{VK_HOME, 0}, {VK_BACK, 0}, {VK_LEFT, 0}}, "abcd", 0},
        {{{VK_DELETE, 0}, {VK_RIGHT, 0}}, "abcd", 4},
        {{{VK_HOME, 0}, {VK_END, 0}, {VK_LEFT, 0}, {VK_BACK, 0}}, "abd", 2},
    };
    SetFocus(m_plain);
    for (const Case& c : cases) {
        SetWindowText(m_plain, "abcd");
        // Placing the caret explicitly keeps each case independent of where SetWindowText leaves
        // it.
        SendMessage(m_plain, EM_SETSEL, 0, MAKELPARAM(4, 4));
        std::string script;
        for (const Step& s : c.steps) {
            if (s.vk != 0) {
                key(s.vk);
                script += "key " + std::to_string(s.vk) + " ";
            } else {
                char text[2] = {s.ch, 0};
                type(text);
                script += std::string("'") + s.ch + "' ";
            }
        }
        EXPECT_EQ(text_of(m_plain), c.text) << script;
        EXPECT_EQ(caret(m_plain), c.caret) << script;
    }
}

TEST_F(EditField, TypingReplacesTheSelection) {
    SetWindowText(m_plain, "old text");
    // An end beyond the text is cut to its length, so 0xFFFF selects all 8 characters of "old
    // text". The selection must then survive SetFocus for the typed character to replace it.
    SendMessage(m_plain, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    EXPECT_EQ(SendMessage(m_plain, EM_GETSEL, 0, 0), MAKELPARAM(0, 8));
    SetFocus(m_plain);
    type("n");
    EXPECT_EQ(text_of(m_plain), "n");
}

// Latin-1's printable characters are typed; its controls (C0 and C1), DEL
// and anything beyond Latin-1 ring the bell instead.
TEST_F(EditField, OnlyPrintableLatin1CharactersAreTyped) {
    struct Case {
        // Wide enough to carry codes beyond a byte: 0x142 cut to 0x42 would be 'B' and would be
        // taken.
        WPARAM ch;
        bool taken;
    };
    const Case cases[] = {{' ', true},   {'~', true},   {0xA0, true},   {0xE9, true},   {0xFF, true},
                          {0x7F, false}, {0x1B, false}, {'\t', false},  {'\r', false},  {0x01, false},
                          {0x80, false}, {0x9F, false}, {0x142, false}, {0x20AC, false}};
    for (const Case& c : cases) {
        SetWindowText(m_plain, "");
        int beeps = HeadlessBeepCount();
        SendMessage(m_plain, WM_CHAR, c.ch, 0);
        EXPECT_EQ(GetWindowTextLength(m_plain), c.taken ? 1 : 0) << "character " << c.ch;
        EXPECT_EQ(HeadlessBeepCount() - beeps, c.taken ? 0 : 1) << "character " << c.ch;
    }
}

TEST_F(EditField, PasswordFieldShowsOnePlaceholderPerCharacter) {
    // A plain field of the same size holding literal stars is the reference, so no glyph shapes
    // need to be known here.
    HWND shown = make("EDIT", "**", WS_BORDER, 200, 50, 120, 30, 103);
    SetFocus(m_password);
    type("ab");
    // With the focus gone no caret is drawn, which would otherwise differ from the reference
    // field.
    SetFocus(0);
    pump();
    EXPECT_EQ(text_of(m_password), "ab");
    int differing = 0;
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 118; ++x)
            differing += pixel(m_password, x, y) != pixel(shown, x, y);
    EXPECT_EQ(differing, 0) << "the password field does not look like a field showing \"**\"";
}

TEST_F(EditField, GetWindowTextGivesTheWholePassword) {
    SetFocus(m_password);
    type("Secret1");
    EXPECT_EQ(text_of(m_password), "Secret1");
    EXPECT_EQ(GetWindowTextLength(m_password), 7);
    char small[4] = {};
    // The size counts the terminating zero, so 4 bytes hold three characters; the return value
    // leaves the zero out.
    EXPECT_EQ(GetWindowText(m_password, small, sizeof small), 3);
    EXPECT_STREQ(small, "Sec");
}

TEST_F(EditField, FullFieldRefusesTheCharacterThatDoesNotFit) {
    RECT client;
    GetClientRect(m_password, &client);
    EXPECT_EQ(client.right, 118) << "the border is not taken from the client area";
    int fit = stars_that_fit(client.right);
    ASSERT_GT(fit, 0);
    SetFocus(m_password);
    int beeps = HeadlessBeepCount();
    type("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");   // measured as '*', not as 'W'
    EXPECT_EQ(GetWindowTextLength(m_password), fit);
    // Each of the 40 characters is either taken, with EN_CHANGE, or refused, with EN_MAXTEXT and a
    // bell. If 16 fitted, there would be 16 changes and 24 refusals.
    int changes = 0, full = 0;
    for (const Event& e : events()) {
        changes += e == command(kPasswordId, EN_CHANGE);
        full += e == command(kPasswordId, EN_MAXTEXT);
    }
    EXPECT_EQ(changes, fit) << "EN_CHANGE for a refused character";
    EXPECT_EQ(full, 40 - fit) << "EN_MAXTEXT for each refused character";
    EXPECT_EQ(HeadlessBeepCount() - beeps, 40 - fit) << "a bell for each refused character";
    // Backspace frees one place, the first i fills it and the second is refused. A narrow letter
    // gains nothing, since every character counts as one star.
    key(VK_BACK);
    type("ii");
    EXPECT_EQ(GetWindowTextLength(m_password), fit);
}

TEST_F(EditField, WidthRuleDependsOnAutoScroll) {
    HWND scrolling = make("EDIT", "", WS_BORDER | ES_AUTOHSCROLL, 10, 100, 120, 30, 104);
    HWND fixed = make("EDIT", "", WS_BORDER, 10, 140, 120, 30, 105);
    const char* forty = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
    SetFocus(scrolling);
    type(forty);
    EXPECT_EQ(GetWindowTextLength(scrolling), 40);
    SetFocus(fixed);
    type(forty);
    int taken = GetWindowTextLength(fixed);
    EXPECT_LT(taken, 40);
    std::string shown(forty, taken);
    // These two checks bracket the limit: the accepted text fits in 114 pixels, and one more W
    // would not.
    EXPECT_LE(text_width(shown.c_str()), 118 - 2 * kMargin);
    EXPECT_GT(text_width((shown + "W").c_str()), 118 - 2 * kMargin);
}

TEST_F(EditField, LimitTextCapsTheLength) {
    SendMessage(m_plain, EM_LIMITTEXT, 3, 0);
    SetFocus(m_plain);
    type("abcdef");
    EXPECT_EQ(text_of(m_plain), "abc");
}

TEST_F(EditField, NothingCanBeCopiedOutOfAPasswordField) {
    enum class How { Message, CtrlC, CtrlInsert, Cut };
    struct Case {
        bool password;
        How how;
        const char* clipboard;
    };
    const Case cases[] = {
        {false, How::Message, "secret"}, {false, How::CtrlC, "secret"}, {false, How::CtrlInsert, "secret"},
        {true, How::Message, "before"},  {true, How::CtrlC, "before"},  {true, How::CtrlInsert, "before"},
        {true, How::Cut, "before"},
    };
    for (const Case& c : cases) {
        HWND field = c.password ? m_password : m_plain;
        // Reset for each case, so that "before" afterwards shows that this case copied nothing.
        HeadlessSetClipboard("before");
        SetWindowText(field, "secret");
        SendMessage(field, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
        SetFocus(field);
        switch (c.how) {
            case How::Message:
                SendMessage(field, WM_COPY, 0, 0);
                break;
            case How::CtrlC:
            case How::CtrlInsert:
                // Control stays down while key pumps its messages, so the field sees the key with
                // Control held.
                HeadlessKeyDown(VK_CONTROL);
                key(c.how == How::CtrlC ? 'C' : VK_INSERT);
                HeadlessKeyUp(VK_CONTROL);
                pump();
                break;
            case How::Cut:
                SendMessage(field, WM_CUT, 0, 0);
                break;
        }
        ASSERT_NE(HeadlessClipboard(), nullptr);
        EXPECT_STREQ(HeadlessClipboard(), c.clipboard) << "password " << c.password << ", way " << int(c.how);
        // For WM_CUT this also checks that the password field keeps its text when the cut is
        // refused.
        EXPECT_EQ(text_of(field), "secret");
    }
}

TEST_F(EditField, ClickPutsFocusAndCaretAtNearestBoundary) {
    SetWindowText(m_plain, "abcdef");
    int after_c = kMargin + text_width("abc");
    int c_width = text_width("c");
    struct Case {
        int x;
        int caret;
    };
    // The boundary after c is at after_c. If c were 8 wide and after_c 26, x 24 lies past the
    // middle of c and gives 3, while x 19 is near its left edge and gives 2. Clicks in the left
    // margin or beyond the text go to the ends, 0 and 6.
    const Case cases[] = {
        {after_c + 1, 3}, {after_c - c_width / 2 + 2, 3}, {after_c - c_width + 1, 2}, {0, 0}, {190, 6},
    };
    for (const Case& c : cases) {
        // Dropping the focus first makes the GetFocus check prove that the click itself set it.
        SetFocus(0);
        click(m_parent, 390, 290);   // so that each case is a click of its own, not half a double click
        click(m_plain, c.x, 14);
        EXPECT_EQ(GetFocus(), m_plain);
        EXPECT_EQ(caret(m_plain), c.caret) << "click at x " << c.x;
    }
}

TEST_F(EditField, CaretIsDrawnOnlyWhileFocused) {
    int middle = 14;
    // The field is empty, so the caret stands right at the margin and no glyph can colour the
    // pixels read here.
    EXPECT_EQ(pixel(m_plain, kMargin, middle), GetSysColor(COLOR_WINDOW));
    SetFocus(m_plain);
    pump();
    EXPECT_EQ(pixel(m_plain, kMargin, middle), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(pixel(m_plain, kMargin + 1, middle), GetSysColor(COLOR_WINDOW)) << "caret wider than 1 px";
    SetFocus(0);
    pump();
    EXPECT_EQ(pixel(m_plain, kMargin, middle), GetSysColor(COLOR_WINDOW));
}

TEST_F(EditField, DialogCode) {
    // Exact equality also requires DLGC_WANTTAB to be absent, which leaves Tab to the dialog for
    // moving between controls.
    EXPECT_EQ(SendMessage(m_password, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
}

}   // namespace
}   // namespace controls_test
