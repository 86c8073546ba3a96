// The list box class: rows as they are added, selection by message, by
// mouse and by keyboard in a multiple-selection list, the caret row and its
// focus rectangle, and the colours of selected rows.
#include <string>
#include <vector>

#include "controls_fixture.h"

namespace controls_test {
namespace {

// Works a list box through messages, mouse and keys, and reads the outcome back through LB_
// messages, the parent's recorded events and pixels. SetUp leaves three unselected rows, the focus
// on a label and an empty event log, so a test about keys or the focus rectangle first gives the
// list the focus. The event log separates what the user does from what the program does: a click
// on a row and Space notify the parent, while LB_SETSEL and caret moves do not. Tests that need
// sorting or an empty list make a list of their own.
constexpr WORD kListId = 602;

class ListBox : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // LBS_NOTIFY is what makes the list send LBN_SELCHANGE to its parent. Class names ignore
        // case, so "ListBox" here and "LISTBOX" further down are the same class.
        m_list = make("ListBox", "Servers", WS_BORDER | LBS_MULTIPLESEL | LBS_NOTIFY, 10, 10, 130, 180, kListId);
        for (const char* name : {"ALPHA", "BETA", "GAMMA"})
            SendMessage(m_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        // Gives the focus a place outside the list, so that the tests can show the list both with
        // and without it.
        m_label = make("STATIC", "", SS_LEFT, 200, 10, 50, 20, 0);
        SetFocus(m_label);
        pump();
        forget_events();
    }
    // One entry for each row, 1 when selected and 0 when not: {0, 1, 0} means only BETA is
    // selected.
    std::vector<int> selection() {
        std::vector<int> sel;
        for (int row = 0; row < SendMessage(m_list, LB_GETCOUNT, 0, 0); ++row)
            sel.push_back(static_cast<int>(SendMessage(m_list, LB_GETSEL, row, 0)));
        return sel;
    }
    // The middle of a row, in client coordinates.
    int row_y(int row) { return row * line_height() + line_height() / 2; }
    HWND m_list = 0;
    HWND m_label = 0;
};

// LB_GETTEXT is not told the buffer's size, so rows read here must be shorter than 64 characters.
// The length it returns is checked against LB_GETTEXTLEN on the way.
std::string row_text(HWND list, int row) {
    char buffer[64] = {};
    LRESULT length = SendMessage(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(buffer));
    EXPECT_EQ(length, SendMessage(list, LB_GETTEXTLEN, row, 0));
    return buffer;
}

// LB_ADDSTRING answers with the row's place at that moment. In the sorted list "delta" goes in at
// 0, "Bravo" before it at 0 and "charlie" between them at 1, hence the indices 0, 0, 1.
TEST_F(ListBox, RowsStayInTheOrderAddedUnlessSorted) {
    struct Case {
        DWORD style;
        std::vector<LRESULT> indices;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {0, {0, 1, 2}, {"delta", "Bravo", "charlie"}},
        {LBS_SORT, {0, 0, 1}, {"Bravo", "charlie", "delta"}},
    };
    for (const Case& c : cases) {
        HWND list = make("LISTBOX", "", c.style, 200, 50, 100, 100, 0);
        std::vector<LRESULT> indices;
        for (const char* name : {"delta", "Bravo", "charlie"})
            indices.push_back(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name)));
        EXPECT_EQ(indices, c.indices) << "style " << c.style;
        std::vector<std::string> rows;
        for (int row = 0; row < SendMessage(list, LB_GETCOUNT, 0, 0); ++row)
            rows.push_back(row_text(list, row));
        EXPECT_EQ(rows, c.rows) << "style " << c.style;
        DestroyWindow(list);
    }
    // The rows are 0 to 2, so 3 is the first index past the end.
    EXPECT_EQ(SendMessage(m_list, LB_GETTEXT, 3, reinterpret_cast<LPARAM>("")), LB_ERR);
    SendMessage(m_list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(m_list, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(ListBox, SetSelByRowAllRowsOrNoSuchRow) {
    struct Case {
        BOOL on;
        int row;
        LRESULT result;
        std::vector<int> selection;
    };
    const Case cases[] = {
        {TRUE, 1, 0, {0, 1, 0}},        {TRUE, -1, 0, {1, 1, 1}},      {TRUE, 3, LB_ERR, {0, 0, 0}},
        {TRUE, 200, LB_ERR, {0, 0, 0}}, {FALSE, 7, LB_ERR, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Row -1 means all rows, so each case starts with nothing selected and a refused row must
        // leave it so.
        SendMessage(m_list, LB_SETSEL, FALSE, -1);
        EXPECT_EQ(SendMessage(m_list, LB_SETSEL, c.on, c.row), c.result) << "row " << c.row;
        EXPECT_EQ(selection(), c.selection) << "row " << c.row;
    }
    SendMessage(m_list, LB_SETSEL, TRUE, -1);
    SendMessage(m_list, LB_SETSEL, FALSE, 0);
    // Three rows were selected and row 0 was taken out again, which leaves 2.
    EXPECT_EQ(SendMessage(m_list, LB_GETSELCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessage(m_list, LB_GETSEL, 3, 0), LB_ERR);
    EXPECT_EQ(events(), std::vector<Event>{}) << "LB_SETSEL notified the parent";
}

TEST_F(ListBox, ClickTogglesTheRowTakesFocusAndNotifies) {
    click(m_list, 40, row_y(1));
    EXPECT_EQ(selection(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(GetFocus(), m_list) << "no focus from a click without WS_TABSTOP";
    EXPECT_EQ(SendMessage(m_list, LB_GETCARETINDEX, 0, 0), 1);
    EXPECT_EQ(events(), (std::vector<Event>{command(kListId, LBN_SELCHANGE)}));

    click(m_list, 40, row_y(1));
    EXPECT_EQ(selection(), (std::vector<int>{0, 0, 0}));

    // A double click is two clicks.
    click(m_list, 40, row_y(2));
    click(m_list, 40, row_y(2));
    EXPECT_EQ(selection(), (std::vector<int>{0, 0, 0}));

    forget_events();
    // Row 5 does not exist, but its place is still inside the box, so the list itself gets the
    // click and has to ignore it.
    click(m_list, 40, row_y(5));
    EXPECT_EQ(selection(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(events(), std::vector<Event>{}) << "a click below the rows changed something";
}

TEST_F(ListBox, ArrowsMoveTheCaretAndSpaceTogglesIt) {
    SetFocus(m_list);
    key(VK_DOWN);
    key(VK_DOWN);
    key(VK_DOWN);   // stays on the last row
    EXPECT_EQ(SendMessage(m_list, LB_GETCARETINDEX, 0, 0), 2);
    EXPECT_EQ(selection(), (std::vector<int>{0, 0, 0})) << "arrows changed the selection";
    key(VK_SPACE);
    EXPECT_EQ(selection(), (std::vector<int>{0, 0, 1}));
    key(VK_UP);
    key(VK_SPACE);
    EXPECT_EQ(selection(), (std::vector<int>{0, 1, 1}));
    // One notification for each Space; the four arrow presses add none.
    EXPECT_EQ(events(), (std::vector<Event>{command(kListId, LBN_SELCHANGE), command(kListId, LBN_SELCHANGE)}));
    // This answer tells a dialog manager to leave arrows and characters to the list. Without it
    // the arrows would move the focus between controls.
    EXPECT_EQ(SendMessage(m_list, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
}

TEST_F(ListBox, HomeEndAndArrowsMoveTheCaretWithinTheRows) {
    struct Case {
        int from;
        UINT key;
        int to;
    };
    const Case cases[] = {
        {0, VK_END, 2}, {2, VK_HOME, 0}, {1, VK_HOME, 0}, {1, VK_END, 2},
        {0, VK_UP, 0},  {2, VK_DOWN, 2}, {1, VK_UP, 0},   {1, VK_DOWN, 2},
    };
    SetFocus(m_list);
    for (const Case& c : cases) {
        // Places the caret by message, so no case depends on where the one before it ended. The
        // expected rows show that it stops at either end and does not wrap.
        SendMessage(m_list, LB_SETCARETINDEX, c.from, 0);
        key(c.key);
        EXPECT_EQ(SendMessage(m_list, LB_GETCARETINDEX, 0, 0), c.to) << "key " << c.key << " from row " << c.from;
    }
    EXPECT_EQ(selection(), (std::vector<int>{0, 0, 0})) << "moving the caret changed the selection";
    EXPECT_EQ(events(), std::vector<Event>{}) << "moving the caret notified the parent";
}

// The caret row has a dotted frame, on its left edge as elsewhere (the
// text starts to the right of it), while the list has the focus; an empty
// list shows it where its first row would be.
TEST_F(ListBox, TheFocusRectangleShowsTheCaretRowWhileTheListHasTheFocus) {
    // Looks down the leftmost pixel column of each row for anything but the window colour. The
    // frame is dotted, so one differing pixel is enough. This works only with no row selected,
    // since a highlighted background would differ too.
    auto framed_rows = [&](HWND list) {
        pump();
        std::vector<int> rows;
        // Goes one row past the three in the list, so a frame drawn below the last row would be
        // noticed.
        for (int row = 0; row < 4; ++row) {
            for (int y = row * line_height(); y < (row + 1) * line_height(); ++y) {
                if (pixel(list, 0, y) != GetSysColor(COLOR_WINDOW)) {
                    rows.push_back(row);
                    break;
                }
            }
        }
        return rows;
    };
    EXPECT_EQ(framed_rows(m_list), std::vector<int>{}) << "without the focus";
    SetFocus(m_list);
    EXPECT_EQ(framed_rows(m_list), std::vector<int>{0});
    key(VK_DOWN);
    EXPECT_EQ(framed_rows(m_list), std::vector<int>{1});
    key(VK_END);
    EXPECT_EQ(framed_rows(m_list), std::vector<int>{2});
    SetFocus(m_label);
    EXPECT_EQ(framed_rows(m_list), std::vector<int>{});

    HWND empty = make("LISTBOX", "", WS_BORDER | LBS_MULTIPLESEL, 200, 50, 100, 100, 0);
    EXPECT_EQ(framed_rows(empty), std::vector<int>{});
    SetFocus(empty);
    EXPECT_EQ(framed_rows(empty), std::vector<int>{0});
    // With no rows there is nothing for Space to select or for Down to move to, so the frame has
    // to stay on the first place.
    key(VK_SPACE);
    key(VK_DOWN);
    EXPECT_EQ(SendMessage(empty, LB_GETSELCOUNT, 0, 0), 0);
    EXPECT_EQ(framed_rows(empty), std::vector<int>{0});
}

TEST_F(ListBox, SelectedRowsUseTheHighlightColours) {
    SendMessage(m_list, LB_SETSEL, TRUE, 0);
    pump();
    int row_height = line_height();
    auto row_has = [&](int row, COLORREF color) {
        // Returns at the first match. The list is 130 pixels wide with a border on each side,
        // which leaves the 128 columns searched.
        for (int y = row * row_height; y < (row + 1) * row_height; ++y)
            for (int x = 0; x < 128; ++x)
                if (pixel(m_list, x, y) == color) return true;
        return false;
    };
    // At x = 120 the pixel lies to the right of the short names, so it shows the row's background
    // and not a letter.
    EXPECT_EQ(pixel(m_list, 120, row_y(0)), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_TRUE(row_has(0, GetSysColor(COLOR_HIGHLIGHTTEXT))) << "selected row's text not in highlight text";
    EXPECT_EQ(pixel(m_list, 120, row_y(1)), GetSysColor(COLOR_WINDOW));
    EXPECT_TRUE(row_has(1, GetSysColor(COLOR_WINDOWTEXT)));
    EXPECT_FALSE(row_has(1, GetSysColor(COLOR_HIGHLIGHT)));
}

}   // namespace
}   // namespace controls_test
