// The dialog manager: Tab and Shift+Tab over the tab stops, Return, Escape
// and a close request, and which messages it leaves alone.
#include <string>

#include "core_fixture.h"

namespace core_test {
namespace {

// A window laid out like the program's main window: three buttons (the
// third without a tab stop), three fields, a label, a list without a tab
// stop and two more labels, in that creation order.
class DialogTest : public CoreTest {
protected:
    // The window is shown only after all its children exist, so the dialog manager can pick the
    // first focus among them. Pumping and then clearing the recorder leaves each test with only
    // its own messages.
    void SetUp() override {
        CoreTest::SetUp();
        m_dlg = top_level(WS_OVERLAPPED | WS_BORDER, 150, 152, 500, 275, WS_EX_DLGMODALFRAME);
        struct Item {
            WORD id;
            DWORD style;
        };
        for (Item i : {Item{200, WS_TABSTOP}, Item{201, WS_TABSTOP}, Item{202, 0}, Item{101, WS_TABSTOP},
                       Item{102, WS_TABSTOP}, Item{103, WS_TABSTOP}, Item{601, 0}, Item{602, 0}, Item{401, 0},
                       Item{402, 0}}) {
            // The vertical position comes from the last two digits of the id, so 101 and 201 share
            // y = 11 and 402 and 602 share y = 12. Layout therefore cannot account for the order
            // Tab follows; creation order can.
            child(m_dlg, i.id, WS_VISIBLE | i.style, 10, 10 + i.id % 100, 30, 10);
        }
        ShowWindow(m_dlg, SW_SHOW);
        pump_dialog(m_dlg);
        recorder().clear();
    }

    HWND item(WORD id) { return GetDlgItem(m_dlg, id); }

    // Collects the ids of the commands sent to the dialog itself, oldest first. It reads details
    // because seen does not keep lParam, which must be 0 here: these commands come from keys or a
    // close request and name no control as sender.
    std::vector<WPARAM> commands() const {
        std::vector<WPARAM> ids;
        for (const MSG& m : recorder().details) {
            if (m.hwnd == m_dlg && m.message == WM_COMMAND) {
                ids.push_back(m.wParam);
                EXPECT_EQ(m.lParam, 0);
            }
        }
        return ids;
    }

    HWND m_dlg = 0;
};

TEST_F(DialogTest, TabVisitsTheTabStopsInCreationOrderAndWraps) {
    ASSERT_EQ(GetFocus(), item(200)) << "showing gives the first tab stop the focus";
    std::vector<WORD> forward;
    // There are five tab stops, so the sixth press proves the wrap: from 200 the focus goes 201,
    // 101, 102, 103, back to 200, then 201 again.
    for (int i = 0; i < 6; ++i) {
        HeadlessKeyPress(VK_TAB);
        pump_dialog(m_dlg);
        forward.push_back(static_cast<WORD>(GetDlgCtrlID(GetFocus())));
    }
    EXPECT_EQ(forward, (std::vector<WORD>{201, 101, 102, 103, 200, 201}));

    // Starts where the forward run ended, on 201, so the first step back gives 200 and the second
    // wraps to 103.
    std::vector<WORD> backward;
    for (int i = 0; i < 6; ++i) {
        HeadlessShiftKeyPress(VK_TAB);
        pump_dialog(m_dlg);
        backward.push_back(static_cast<WORD>(GetDlgCtrlID(GetFocus())));
    }
    EXPECT_EQ(backward, (std::vector<WORD>{200, 103, 102, 101, 201, 200}));
    EXPECT_TRUE(recorder().only({WM_CHAR}).empty()) << "the Tab characters are swallowed";
}

// A child without a tab stop (the list) counts by its place in creation
// order: Tab goes on to the next tab stop after it, Shift+Tab to the one
// before.
TEST_F(DialogTest, TabFromAControlWithoutATabStopCountsFromItsPlace) {
    struct Case {
        WORD from;
        bool shift;
        WORD to;
    };
    // After 602 come 401 and 402, which are no tab stops, so Tab wraps to 200. Going back from 602
    // passes 601 and reaches 103. From 202 the neighbours are 101 and 201.
    for (Case c : {Case{602, false, 200}, Case{602, true, 103}, Case{202, false, 101}, Case{202, true, 201}}) {
        SetFocus(item(c.from));
        if (c.shift)
            HeadlessShiftKeyPress(VK_TAB);
        else
            HeadlessKeyPress(VK_TAB);
        pump_dialog(m_dlg);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.to) << "from " << c.from << (c.shift ? " with Shift" : "");
    }
}

TEST_F(DialogTest, DisabledAndHiddenTabStopsArePassedBy) {
    // From 200, Tab meets 201 disabled, 101 hidden and 202 without a tab stop, so 102 is the first
    // control that can take the focus.
    EnableWindow(item(201), FALSE);
    ShowWindow(item(101), SW_HIDE);
    SetFocus(item(200));
    HeadlessKeyPress(VK_TAB);
    pump_dialog(m_dlg);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 102);
}

TEST_F(DialogTest, ControlsAskingForTabKeepIt) {
    SetFocus(item(101));
    recorder().dlg_codes[item(101)] = DLGC_WANTTAB;
    // Clearing drops only the recorded messages. The answer just set in dlg_codes stays in force.
    recorder().clear();
    HeadlessKeyPress(VK_TAB);
    pump_dialog(m_dlg);
    EXPECT_EQ(GetFocus(), item(101));
    // The key arrives as a key press and also as its character, 9, so the dialog manager must
    // still translate a message it leaves to the control.
    EXPECT_EQ(recorder().only({WM_KEYDOWN, WM_CHAR}),
              (std::vector<Seen>{{item(101), WM_KEYDOWN, VK_TAB}, {item(101), WM_CHAR, 9}}));
}

// Return with the focus on each kind of control: a push button gives its
// own id, anything else the dialog's default id or IDOK.
TEST_F(DialogTest, ReturnGivesTheButtonsOwnIdOrTheDefault) {
    struct Case {
        const char* name;
        UINT focus_code;
        LRESULT def_id;
        WPARAM command;
    };
    // DLGC_BUTTON alone does not mark a push button, so the owner-drawn case falls back to the
    // default. A default id counts only with DC_HASDEFID in the high word: MAKELPARAM(777,
    // DC_HASDEFID) gives 777, while plain 777 has a high word of 0 and gives IDOK.
    for (Case c : {Case{"default push button", DLGC_BUTTON | DLGC_DEFPUSHBUTTON, 0, 101},
                   Case{"push button", DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON, 0, 101},
                   Case{"owner-drawn button", DLGC_BUTTON, 0, IDOK},
                   Case{"edit field", DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS, 0, IDOK},
                   Case{"dialog with a default id", 0, MAKELPARAM(777, DC_HASDEFID), 777},
                   Case{"default id answer without the marker", 0, 777, IDOK}}) {
        SetFocus(item(101));
        recorder().dlg_codes[item(101)] = c.focus_code;
        // A stored 0 equals the recorder's answer for a window it has no entry for, so these cases
        // have no default id.
        recorder().def_ids[m_dlg] = c.def_id;
        recorder().clear();
        HeadlessKeyPress(VK_RETURN);
        pump_dialog(m_dlg);
        EXPECT_EQ(commands(), (std::vector<WPARAM>{c.command})) << c.name;
        EXPECT_TRUE(recorder().only({WM_CHAR}).empty()) << c.name;
        EXPECT_EQ(GetFocus(), item(101)) << c.name;
    }
}

TEST_F(DialogTest, EscapeAndCloseGiveCancelAndTheWindowStays) {
    // The last round leaves no window with the focus, and Escape must still reach the dialog.
    for (HWND focus : {item(103), item(602), static_cast<HWND>(0)}) {
        SetFocus(focus);
        recorder().clear();
        HeadlessKeyPress(VK_ESCAPE);
        pump_dialog(m_dlg);
        EXPECT_EQ(commands(), (std::vector<WPARAM>{IDCANCEL})) << "focus " << focus;
    }
    recorder().clear();
    HeadlessCloseRequest(m_dlg);
    pump_dialog(m_dlg);
    EXPECT_EQ(commands(), (std::vector<WPARAM>{IDCANCEL}));
    // The default handling of WM_CLOSE destroys a window. This one must survive, because the
    // request reaches it as a command.
    EXPECT_TRUE(IsWindow(m_dlg));
}

TEST_F(DialogTest, ControlsAskingForAllKeysGetReturnAndEscape) {
    SetFocus(item(102));
    // With this answer the two keys that otherwise become commands go to the control as the
    // characters 0x0D and 0x1B.
    recorder().dlg_codes[item(102)] = DLGC_WANTALLKEYS;
    recorder().clear();
    HeadlessKeyPress(VK_RETURN);
    HeadlessKeyPress(VK_ESCAPE);
    pump_dialog(m_dlg);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(recorder().only({WM_CHAR}),
              (std::vector<Seen>{{item(102), WM_CHAR, 0x0D}, {item(102), WM_CHAR, 0x1B}}));
}

TEST_F(DialogTest, OtherWindowsMessagesAreNotTaken) {
    HWND other = top_level(WS_POPUP | WS_VISIBLE, 0, 0, 20, 20);
    MSG msg{other, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    // FALSE tells the caller to translate and dispatch the message itself, as pump_dialog does.
    EXPECT_FALSE(IsDialogMessage(m_dlg, &msg));
    MSG mine{item(101), WM_USER, 5, 0, 0, {}};
    recorder().clear();
    // TRUE means the message has already been dispatched, even one with no meaning for the dialog,
    // so a caller must not dispatch it again.
    EXPECT_TRUE(IsDialogMessage(m_dlg, &mine));
    EXPECT_EQ(recorder().only({WM_USER}), (std::vector<Seen>{{item(101), WM_USER, 5}})) << "dispatched as usual";
}

// The real controls: owner-drawn buttons and fields answer so that Return
// anywhere gives IDOK, and Space on a button clicks it.
TEST_F(DialogTest, ReturnOnTheLayersOwnControls) {
    HWND dlg = top_level(WS_OVERLAPPED | WS_BORDER, 100, 100, 300, 200, WS_EX_DLGMODALFRAME);
    HWND button = child(dlg, 200, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 10, 10, 63, 39, "BUTTON");
    HWND edit = child(dlg, 103, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_PASSWORD, 100, 10, 120, 30, "EDIT");
    HWND push = child(dlg, 5, WS_VISIBLE | WS_TABSTOP, 10, 100, 80, 30, "BUTTON", "Push");
    ShowWindow(dlg, SW_SHOW);
    pump_dialog(dlg);
    // Does the work of commands() for this second dialog. It does not check lParam, since a
    // command sent by a real button can carry that button's handle.
    auto commands_to_dlg = [&] {
        std::vector<WPARAM> ids;
        for (const MSG& m : recorder().details) {
            if (m.hwnd == dlg && m.message == WM_COMMAND) ids.push_back(m.wParam);
        }
        return ids;
    };
    // The recorder holds no default id for this dialog and so answers 0, which leaves IDOK for
    // both controls.
    for (HWND focus : {button, edit}) {
        SetFocus(focus);
        recorder().clear();
        HeadlessKeyPress(VK_RETURN);
        pump_dialog(dlg);
        EXPECT_EQ(commands_to_dlg(), (std::vector<WPARAM>{IDOK})) << "focus " << focus;
    }
    // This button has no owner-draw style and is an ordinary push button, so Return gives its own
    // id, 5.
    SetFocus(push);
    recorder().clear();
    HeadlessKeyPress(VK_RETURN);
    pump_dialog(dlg);
    EXPECT_EQ(commands_to_dlg(), (std::vector<WPARAM>{5}));
    SetFocus(button);
    recorder().clear();
    // The dialog manager has no use for Space and lets it through; the command comes from the
    // button's own key handling.
    HeadlessKeyPress(VK_SPACE);
    pump_dialog(dlg);
    EXPECT_EQ(commands_to_dlg(), (std::vector<WPARAM>{200})) << "Space clicks the button";
}

}   // namespace
}   // namespace core_test
