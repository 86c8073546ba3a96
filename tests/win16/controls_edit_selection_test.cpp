// The edit field's selection as a user meets it in a dialog: Tab into a
// field selects its text, Shift with the caret keys extends the selection,
// typing, Backspace, Delete and pasting replace it, the mouse places, drags
// and double-clicks, the desktop's clipboard comes in converted and only
// whole, a middle click pastes the primary selection where it lands, a
// password field gives nothing to either, and whatever the field refuses
// (a paste its owner never hands over too) rings the bell once. Also how
// the selection is drawn.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <win16_host.h>

#include "controls_fixture.h"

namespace controls_test {
namespace {

// Feeds edit fields with keys, clicks and clipboard contents through the headless host, then
// compares text, selection, focus, clipboard and beeps with expected values. Most of it is one
// table: a Case gives a starting state and a list of Actions, act() turns each Action into host
// input, and pump_dialog() delivers that through the parent's dialog handling. The table's rows
// share the fields made by SetUp, so the loop sets text, limit, selection, clipboards and focus
// anew before each row. Drags, pixel checks and direct messages have tests of their own, which use
// the fixture's helpers. Beeps are compared as differences, because the host's count runs on.
constexpr WORD kFirstId = 100;
constexpr WORD kPlainId = 101;
constexpr WORD kPasswordId = 102;
// Text starts this many pixels inside the client area, so the gap after "ab" lies at kMargin +
// text_width("ab"). stars_that_fit() in the fixture counts on the same 2 pixels.
constexpr int kMargin = 2;

// One thing the user does. Keys go through the dialog manager, as in the
// program's window.
struct Action {
    // The kind decides which of the other members is read. The functions below fill the members by
    // position, so a change in their order has to be made there too.
    enum Kind { Key, ShiftKey, CtrlKey, Type, TypeText, SetFocusByProgram, Click, DoubleClick, MiddleClick } kind;
    UINT vk = 0;
    const char* text = nullptr;   // Type: Latin-1 bytes; TypeText: UTF-8 as a desktop gives it
    int x = 0;                    // Click, DoubleClick, MiddleClick: client x in the field
};
Action key_of(UINT vk) {
    return {Action::Key, vk};
}
Action shift(UINT vk) {
    return {Action::ShiftKey, vk};
}
Action ctrl(UINT vk) {
    return {Action::CtrlKey, vk};
}
Action typed(const char* latin1) {
    return {Action::Type, 0, latin1};
}
// The bytes are UTF-8, so one character may take several: "\xC5\x82" is a single letter, while the
// same bytes given to typed() would stand for two.
Action typed_text(const char* utf8) {
    return {Action::TypeText, 0, utf8};
}
Action focus_by_program() {
    return {Action::SetFocusByProgram};
}
Action click_at(int x) {
    return {Action::Click, 0, nullptr, x};
}
Action double_click_at(int x) {
    return {Action::DoubleClick, 0, nullptr, x};
}
Action middle_click_at(int x) {
    return {Action::MiddleClick, 0, nullptr, x};
}

// Builds the step's text for a failure message. Keys appear as decimal virtual-key codes:
// ctrl('V') gives "ctrl+86" and key_of(VK_TAB) gives "key 9". The two typing kinds need a non-null
// text, since it is appended to a std::string.
std::string describe(const Action& a) {
    switch (a.kind) {
        case Action::Key:
            return "key " + std::to_string(a.vk);
        case Action::ShiftKey:
            return "shift+" + std::to_string(a.vk);
        case Action::CtrlKey:
            return "ctrl+" + std::to_string(a.vk);
        case Action::Type:
        case Action::TypeText:
            return std::string("type \"") + a.text + "\"";
        case Action::SetFocusByProgram:
            return "SetFocus";
        case Action::Click:
            return "click at " + std::to_string(a.x);
        case Action::DoubleClick:
            return "double click at " + std::to_string(a.x);
        case Action::MiddleClick:
            return "middle click at " + std::to_string(a.x);
    }
    return "?";
}

class EditSelection : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // The order of creation is the Tab order that the cases rely on: first, plain, password.
        // With the focus in m_first one Tab reaches m_plain, and a second reaches m_password.
        m_first = make("EDIT", "", WS_BORDER | WS_TABSTOP, 10, 10, 200, 30, kFirstId);
        m_plain = make("EDIT", "", WS_BORDER | WS_TABSTOP, 10, 50, 200, 30, kPlainId);
        m_password = make("EDIT", "", WS_BORDER | WS_TABSTOP | ES_PASSWORD, 10, 90, 120, 30, kPasswordId);
        // Each test's presses start afresh, not as the second half of a
        // double click begun in an earlier test.
        click(m_parent, 390, 290);
        // Drops what the parent was sent while the fields were made and the click was handled, so
        // a test that compares events sees only its own.
        forget_events();
    }

    // Differs from the fixture's pump() in offering each message to IsDialogMessage first, which
    // is what makes Tab and Shift+Tab move the focus. A message it has handled must not be
    // dispatched again, or the field would get it twice.
    void pump_dialog() {
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessage(m_parent, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
    }

    // Releases the modifier after the key, so that it is not still held in the next action.
    // Nothing is pumped here; the caller has to do it before looking at the result.
    void press_with(UINT modifier, UINT vk) {
        HeadlessKeyDown(modifier);
        HeadlessKeyPress(vk);
        HeadlessKeyUp(modifier);
    }

    // Gives the host a whole press and release without pumping. The height of 14 is about the
    // middle of a field 30 pixels high, so only x matters to the caller.
    void press_at(HWND field, int x) {
        POINT p = on_screen(field, x, 14);
        HeadlessMouseMove(p.x, p.y);
        HeadlessMouseDown(p.x, p.y);
        HeadlessMouseUp(p.x, p.y);
    }

    // Only the focus and mouse kinds use the field; keys and typing go to whichever window has the
    // focus, so a case can begin with Tab from another field. The pump at the end completes one
    // action before the next begins.
    void act(HWND field, const Action& a) {
        switch (a.kind) {
            case Action::Key:
                HeadlessKeyPress(a.vk);
                break;
            case Action::ShiftKey:
                press_with(VK_SHIFT, a.vk);
                break;
            case Action::CtrlKey:
                press_with(VK_CONTROL, a.vk);
                break;
            case Action::Type:
                HeadlessType(a.text);
                break;
            case Action::TypeText:
                HeadlessTypeText(a.text);
                break;
            case Action::SetFocusByProgram:
                SetFocus(field);
                break;
            case Action::Click:
                press_at(field, a.x);
                break;
            case Action::DoubleClick:
                // Two presses at the same spot with no wait between them stay within the
                // double-click time and distance.
                press_at(field, a.x);
                press_at(field, a.x);
                break;
            case Action::MiddleClick: {
                POINT p = on_screen(field, a.x, 14);
                HeadlessMiddleClick(p.x, p.y);
                break;
            }
        }
        pump_dialog();
    }

    // Packs a range as EM_GETSEL answers it, start in the low word and end in the high word, so
    // one comparison checks both ends. For example, sel(1, 4) is 0x00040001.
    static DWORD sel(int lo, int hi) { return static_cast<DWORD>(MAKELPARAM(lo, hi)); }
    static DWORD sel_of(HWND field) { return static_cast<DWORD>(SendMessage(field, EM_GETSEL, 0, 0)); }

    HWND m_first = 0;
    HWND m_plain = 0;
    HWND m_password = 0;
};

// A clipboard whose owner takes the paste's request and never answers.
constexpr const char kSilentOwner[] = "(an owner that never answers)";

// Each case starts with the focus in the field before the one it acts on,
// the field holding text with the selection (from, to) set by the program,
// the clipboard holding "before" and no primary selection unless the case
// says otherwise.
struct Case {
    const char* name;
    bool password;
    const char* text;
    // Positions count Latin-1 bytes in the field, not bytes of UTF-8. Equal values mean a caret
    // with no selection.
    int from, to;
    std::vector<Action> actions;
    const char* want_text;
    int want_lo, want_hi;
    int want_beeps;
    // Null stands for an empty clipboard, and kSilentOwner for an owner that does not answer. Rows
    // are filled by position, so one that sets a later member such as limit has to spell out both
    // clipboard values before it.
    const char* clipboard = "before";        // before the actions
    const char* want_clipboard = "before";   // after them
    int limit = 0;                           // EM_LIMITTEXT, 0 for none
    const char* primary = nullptr;           // the primary selection
};

// Two rows traced: with "ab" in the field and a limit of 6, pasting "123456789" has room for 4
// characters, which gives "ab1234", the caret at 6 and one beep. Pasting "caf\xC3\xA9" brings 5
// bytes of UTF-8 that become 4 bytes of Latin-1, so the caret is expected at 4.
TEST_F(EditSelection, KeySequencesGiveTheseTextsAndSelections) {
    // clang-format off
    const Case cases[] = {
        {"Tab into a filled field, then type", false, "old text", 8, 8,
         {key_of(VK_TAB), typed("new")}, "new", 3, 3, 0},
        {"Tab into a filled password field, then type", true, "new", 3, 3,
         {key_of(VK_TAB), typed("newpass1")}, "newpass1", 8, 8, 0},
        {"Shift+Tab back into a filled field, then type", false, "abc", 3, 3,
         {key_of(VK_TAB), key_of(VK_TAB), shift(VK_TAB), typed("x")}, "x", 1, 1, 0},
        {"SetFocus by the program leaves the caret, typing appends", false, "old", 3, 3,
         {focus_by_program(), typed("x")}, "oldx", 4, 4, 0},
        {"a click leaves no selection, typing inserts", false, "abc", 0, 3,
         {click_at(190), typed("x")}, "abcx", 4, 4, 0},
        {"Shift+Home, then Delete", false, "abcdef", 4, 4,
         {focus_by_program(), shift(VK_HOME), key_of(VK_DELETE)}, "ef", 0, 0, 0},
        {"Shift+Left across two characters, then type", false, "abcdef", 4, 4,
         {focus_by_program(), shift(VK_LEFT), shift(VK_LEFT), typed("X")}, "abXef", 3, 3, 0},
        {"Shift+Left in a password field, then Backspace", true, "secret", 6, 6,
         {focus_by_program(), shift(VK_LEFT), shift(VK_LEFT), key_of(VK_BACK)}, "secr", 4, 4, 0},
        {"Shift+Right twice and back once", false, "abcdef", 2, 2,
         {focus_by_program(), shift(VK_RIGHT), shift(VK_RIGHT), shift(VK_LEFT)}, "abcdef", 2, 3, 0},
        {"Shift+End, then Backspace", false, "abcdef", 2, 2,
         {focus_by_program(), shift(VK_END), key_of(VK_BACK)}, "ab", 2, 2, 0},
        {"Left gives up the selection at its start", false, "abcdef", 1, 4,
         {focus_by_program(), key_of(VK_LEFT)}, "abcdef", 1, 1, 0},
        {"Right gives up the selection at its end", false, "abcdef", 1, 4,
         {focus_by_program(), key_of(VK_RIGHT)}, "abcdef", 4, 4, 0},
        {"double click, then type", true, "secret", 2, 2,
         {double_click_at(20), typed("n")}, "n", 1, 1, 0},
        {"paste into a selection", false, "abcdef", 1, 3,
         {focus_by_program(), ctrl('V')}, "aXYdef", 3, 3, 0, "XY", "XY"},
        {"Shift+Insert pastes too", true, "abc", 0, 3,
         {focus_by_program(), shift(VK_INSERT)}, "XY", 2, 2, 0, "XY", "XY"},
        {"paste converted from UTF-8", false, "", 0, 0,
         {focus_by_program(), ctrl('V')}, "caf\xE9", 4, 4, 0, "caf\xC3\xA9", "caf\xC3\xA9"},
        {"paste takes the first line", true, "", 0, 0,
         {focus_by_program(), ctrl('V')}, "line1", 5, 5, 0, "line1\r\nline2", "line1\r\nline2"},
        {"paste longer than the field takes what fits and rings", false, "ab", 2, 2,
         {focus_by_program(), ctrl('V')}, "ab1234", 6, 6, 1, "123456789", "123456789", 6},
        {"paste with a character Latin-1 lacks is refused whole", true, "ab", 2, 2,
         {focus_by_program(), ctrl('V')}, "ab", 2, 2, 1, "za\xC5\xBC\xC3\xB3\xC5\x82", "za\xC5\xBC\xC3\xB3\xC5\x82"},
        {"paste of an empty clipboard changes nothing", false, "abc", 0, 3,
         {focus_by_program(), ctrl('V')}, "abc", 0, 3, 0, nullptr, nullptr},
        {"a paste its owner never hands over rings once and changes nothing", true, "ab", 0, 2,
         {focus_by_program(), ctrl('V')}, "ab", 0, 2, 1, kSilentOwner, nullptr},
        {"a middle click pastes the primary selection where it lands", false, "abcd", 0, 4,
         {middle_click_at(kMargin + text_width("ab"))}, "abXYcd", 4, 4, 0, "before", "before", 0, "XY"},
        {"a middle click pastes into a password field too, at its end", true, "ab", 0, 0,
         {middle_click_at(110)}, "abXY", 4, 4, 0, "before", "before", 0, "XY"},
        {"a middle click with no primary selection only places the caret", false, "abcd", 0, 4,
         {middle_click_at(kMargin + text_width("ab"))}, "abcd", 2, 2, 0},
        {"Ctrl+C copies from a plain field", false, "abcdef", 1, 3,
         {focus_by_program(), ctrl('C')}, "abcdef", 1, 3, 0, "before", "bc"},
        {"Ctrl+X cuts from a plain field", false, "abcdef", 1, 3,
         {focus_by_program(), ctrl('X')}, "adef", 1, 1, 0, "before", "bc"},
        {"Shift+Delete cuts from a plain field, as UTF-8", false, "caf\xE9!", 2, 4,
         {focus_by_program(), shift(VK_DELETE)}, "ca!", 2, 2, 0, "before", "f\xC3\xA9"},
        {"Ctrl+C in a password field leaves the clipboard", true, "secret", 0, 6,
         {focus_by_program(), ctrl('C')}, "secret", 0, 6, 0},
        {"Ctrl+Insert in a password field leaves the clipboard", true, "secret", 0, 6,
         {focus_by_program(), ctrl(VK_INSERT)}, "secret", 0, 6, 0},
        {"Ctrl+X in a password field does nothing", true, "secret", 0, 6,
         {focus_by_program(), ctrl('X')}, "secret", 0, 6, 0},
        {"Shift+Delete in a password field does nothing", true, "secret", 0, 6,
         {focus_by_program(), shift(VK_DELETE)}, "secret", 0, 6, 0},
        {"a character Latin-1 lacks rings once and leaves the text", true, "ab", 2, 2,
         {focus_by_program(), typed_text("\xC5\x82")}, "ab", 2, 2, 1},
        {"the euro sign too, and the selection stays", false, "ab", 0, 2,
         {focus_by_program(), typed_text("\xE2\x82\xAC")}, "ab", 0, 2, 1},
        {"a control character rings once", false, "ab", 2, 2,
         {focus_by_program(), typed("\x01")}, "ab", 2, 2, 1},
        {"a Latin-1 letter from the desktop is typed", true, "ab", 2, 2,
         {focus_by_program(), typed_text("\xC3\xA9")}, "ab\xE9", 3, 3, 0},
        {"a full field rings once and keeps its text", false, "abc", 3, 3,
         {focus_by_program(), typed("d")}, "abc", 3, 3, 1, "before", "before", 3},
    };
    // clang-format on
    for (const Case& c : cases) {
        HWND field = c.password ? m_password : m_plain;
        // The focus starts one step earlier in the Tab order, so a single Tab lands in the field
        // under test.
        SetFocus(c.password ? m_plain : m_first);
        // Compares addresses, not characters. A row has to name the constant itself; other text
        // with the same wording would simply be put on the clipboard.
        if (c.clipboard == kSilentOwner)
            HeadlessSetClipboardSilent();
        else
            HeadlessSetClipboard(c.clipboard);
        // Set for every row, null included, so that a primary selection from one row cannot be
        // pasted in the next.
        HeadlessSetPrimarySelection(c.primary);
        // Also sent when the row has no limit, since the 0 lifts a limit that an earlier row left
        // on the same field.
        SendMessage(field, EM_LIMITTEXT, c.limit, 0);
        SetWindowText(field, c.text);
        // Has to follow SetWindowText, because the positions refer to the new text.
        SendMessage(field, EM_SETSEL, 0, MAKELPARAM(c.from, c.to));
        // Delivers what the preparation queued before the beeps are counted, so that only the
        // row's actions are measured.
        pump_dialog();
        int beeps = HeadlessBeepCount();
        std::string script;
        for (const Action& a : c.actions) {
            act(field, a);
            script += describe(a) + "; ";
        }
        SCOPED_TRACE(std::string(c.name) + ": " + script);
        EXPECT_EQ(text_of(field), c.want_text);
        EXPECT_EQ(sel_of(field), sel(c.want_lo, c.want_hi))
            << "selection " << LOWORD(sel_of(field)) << ".." << HIWORD(sel_of(field));
        EXPECT_EQ(HeadlessBeepCount() - beeps, c.want_beeps);
        // Null is expected where the clipboard was empty or its owner stayed silent: in both cases
        // there is no text to read.
        if (c.want_clipboard == nullptr)
            EXPECT_EQ(HeadlessClipboard(), nullptr);
        else
            EXPECT_STREQ(HeadlessClipboard(), c.want_clipboard);
        // Holds for the middle clicks too, which start with the focus in another field and so must
        // bring it along.
        EXPECT_EQ(GetFocus(), field);
        click(m_parent, 390, 290);   // no double click across cases
    }
}

// No EM_LIMITTEXT is sent here; the width of the field sets the bound.
TEST_F(EditSelection, PasteLongerThanAPasswordFieldTakesWhatFitsAndRingsOnce) {
    RECT client;
    GetClientRect(m_password, &client);
    // The field shows a star for each character, so stars are measured and not the letters W. If
    // 14 stars fit, the typed "ab" uses two of them and 12 of the 80 pasted letters are taken.
    int fit = stars_that_fit(client.right);
    HeadlessSetClipboard(std::string(80, 'W').c_str());
    SetFocus(m_password);
    type("ab");
    // Read after typing "ab", so that the difference covers the paste alone.
    int beeps = HeadlessBeepCount();
    press_with(VK_CONTROL, 'V');
    pump_dialog();
    // The subtraction needs a field wide enough for at least two stars; a negative count would
    // turn into a huge string length.
    EXPECT_EQ(text_of(m_password), "ab" + std::string(fit - 2, 'W'));
    EXPECT_EQ(HeadlessBeepCount() - beeps, 1);
}

TEST_F(EditSelection, DraggingSelectsAndShiftClickExtends) {
    SetWindowText(m_plain, "abcdef");
    // Both x values lie on gaps between characters: after_a is position 1 and after_d is position
    // 4 in "abcdef".
    int after_a = kMargin + text_width("a");
    int after_d = kMargin + text_width("abcd");
    mouse_down(m_plain, after_a, 14);
    // With the capture the field goes on receiving moves once the pointer leaves it, so it has to
    // be held from the press until the release.
    EXPECT_EQ(GetCapture(), m_plain);
    mouse_move(m_plain, after_d, 14);
    EXPECT_EQ(sel_of(m_plain), sel(1, 4));
    mouse_move(m_plain, 0, 14);   // back over the anchor and past it
    // The anchor stays at 1 while the caret goes to 0. The answer gives the lower end first, hence
    // 0..1 and not 1..0.
    EXPECT_EQ(sel_of(m_plain), sel(0, 1));
    mouse_up(m_plain, 0, 14);
    EXPECT_EQ(GetCapture(), 0);
    mouse_move(m_plain, after_d, 14);
    EXPECT_EQ(sel_of(m_plain), sel(0, 1)) << "the selection followed the pointer after the release";

    // Puts a press elsewhere between the drag and the Shift+click, so that the two cannot count as
    // a double click.
    click(m_parent, 390, 290);
    HeadlessKeyDown(VK_SHIFT);
    // click() pumps before it returns, so the field handles the press while Shift is still down.
    click(m_plain, after_d, 14);
    HeadlessKeyUp(VK_SHIFT);
    pump();
    EXPECT_EQ(sel_of(m_plain), sel(1, 4)) << "Shift+click moves the caret and keeps the anchor (after a)";
}

TEST_F(EditSelection, TwoSlowOrDistantClicksAreNoDoubleClick) {
    SetWindowText(m_plain, "abcdef");
    click(m_plain, 20, 14);
    click(m_plain, 60, 14);   // too far from the first
    // Only the length of the selection is checked. The caret's own position depends on the font's
    // widths, which do not matter here.
    EXPECT_EQ(HIWORD(sel_of(m_plain)) - LOWORD(sel_of(m_plain)), 0);
    SetDoubleClickTime(1);
    click(m_plain, 20, 14);
    // Waits 10 ms against a limit of 1 ms, so the second click comes too late although it is at
    // the same place.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    click(m_plain, 20, 14);
    // Zero restores the default of 500 ms, as the last check confirms. Left at 1 ms, the setting
    // would spoil double clicks in later tests.
    SetDoubleClickTime(0);
    EXPECT_EQ(HIWORD(sel_of(m_plain)) - LOWORD(sel_of(m_plain)), 0);
    EXPECT_EQ(GetDoubleClickTime(), 500u);
}

// The highlight colour fills the selection's box, placeholders and all,
// while the field has the focus, and is gone without it; nothing before the
// selection is highlighted.
TEST_F(EditSelection, SelectionIsDrawnInvertedOnlyWhileFocused) {
    auto highlighted = [](HWND field, int from_x, int to_x) {
        int n = 0;
        // A field 30 pixels high with a border of one pixel at top and bottom has 28 client rows.
        for (int y = 0; y < 28; ++y)
            for (int x = from_x; x < to_x; ++x)
                n += pixel(field, x, y) == GetSysColor(COLOR_HIGHLIGHT);
        return n;
    };
    for (bool password : {false, true}) {
        HWND field = password ? m_password : m_plain;
        SetWindowText(field, "abcdef");
        SendMessage(field, EM_SETSEL, 0, MAKELPARAM(1, 4));
        // The box runs from after the first character to after the fourth, to match the selection
        // 1..4. In the password field the widths are those of stars, since these are what is
        // drawn.
        int lo = kMargin + text_width(password ? "*" : "a");
        int hi = kMargin + text_width(password ? "****" : "abcd");
        SetFocus(field);
        pump();
        // The characters are drawn over the highlight in another colour and cover part of it, so a
        // third of the box is enough to pass.
        EXPECT_GT(highlighted(field, lo, hi), (hi - lo) * line_height() / 3) << "password " << password;
        EXPECT_EQ(highlighted(field, 0, lo), 0) << "password " << password;
        // Starts one pixel beyond the box to leave room for its edge, and stops at 110, which is
        // inside the narrower password field as well.
        EXPECT_EQ(highlighted(field, hi + 1, 110), 0) << "password " << password;
        SetFocus(m_first);
        pump();
        EXPECT_EQ(highlighted(field, 0, 110), 0) << "password " << password;
        EXPECT_EQ(sel_of(field), sel(1, 4)) << "losing the focus keeps the selection";
    }
}

// Win16's values and answers for the selection messages.
TEST_F(EditSelection, SelectionMessages) {
    EXPECT_EQ(EM_GETSEL, WM_USER + 0);
    EXPECT_EQ(EM_SETSEL, WM_USER + 1);
    EXPECT_EQ(EM_REPLACESEL, WM_USER + 18);
    SetWindowText(m_plain, "abcdef");
    EXPECT_EQ(SendMessage(m_plain, EM_SETSEL, 0, MAKELPARAM(4, 2)), TRUE);
    EXPECT_EQ(sel_of(m_plain), sel(2, 4)) << "the low word is the start whichever end the caret is at";
    // The low word 0xFFFF is -1 as a signed 16-bit value. The caret was at 2, the second number of
    // the reversed range above, so 2..2 is left.
    SendMessage(m_plain, EM_SETSEL, 0, MAKELPARAM(0xFFFF, 0));
    EXPECT_EQ(sel_of(m_plain), sel(2, 2)) << "a start of -1 takes the selection away and keeps the caret";
    // An end of 0xFFFF reaches to the end of the text: 3..6 in six characters. The replacement
    // below therefore swaps "def" for "XYZ".
    SendMessage(m_plain, EM_SETSEL, 0, MAKELPARAM(3, 0xFFFF));
    EXPECT_EQ(sel_of(m_plain), sel(3, 6));
    SendMessage(m_plain, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("XYZ"));
    EXPECT_EQ(text_of(m_plain), "abcXYZ");
    EXPECT_EQ(sel_of(m_plain), sel(6, 6));
    forget_events();
    // Six characters are in the field, so a limit of 7 leaves room for one: "1" goes in and "2" is
    // dropped. The parent hears of the change first and of the full field second.
    SendMessage(m_plain, EM_LIMITTEXT, 7, 0);
    int beeps = HeadlessBeepCount();
    SendMessage(m_plain, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("12"));
    EXPECT_EQ(text_of(m_plain), "abcXYZ1");
    EXPECT_EQ(events(), (std::vector<Event>{command(kPlainId, EN_CHANGE), command(kPlainId, EN_MAXTEXT)}));
    EXPECT_EQ(HeadlessBeepCount(), beeps) << "the program's own text rings no bell";
}

}   // namespace
}   // namespace controls_test
