// Helpers for the control tests: a parent window that records what its
// controls send it (drawing requests and commands) and answers WM_CTLCOLOR
// as the test asks, input given as a user would on the headless host, and
// pixel reads from a control's client area.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal.h"

namespace controls_test {

// One thing a parent was sent: a WM_DRAWITEM (a = itemAction, b = itemState,
// text = the button's text when it was drawn) or a WM_COMMAND (a = id, b =
// notification code).
struct Event {
    UINT message = 0;
    UINT a = 0;
    UINT b = 0;
    std::string text;
    bool operator==(const Event& o) const {
        return message == o.message && a == o.a && b == o.b && (message != WM_DRAWITEM || text == o.text);
    }
};

inline std::ostream& operator<<(std::ostream& os, const Event& e) {
    if (e.message == WM_DRAWITEM)
        return os << "DRAWITEM{action " << e.a << ", state " << e.b << ", \"" << e.text << "\"}";
    if (e.message == WM_COMMAND) return os << "COMMAND{id " << e.a << ", code " << e.b << "}";
    return os << "message " << e.message;
}

inline Event draw(UINT action, UINT state, std::string text = "") {
    return {WM_DRAWITEM, action, state, text};
}
inline Event command(UINT id, UINT code) {
    return {WM_COMMAND, id, code, ""};
}

// DefWindowProc's colours, or the main window's kind of answer: black text,
// transparent background and a brush of the parent's own (a colour no
// control uses, so that it is told apart from theirs).
enum class CtlColors { System, Parent };
inline constexpr COLORREF kParentColor = RGB(160, 96, 32);

struct ParentLog {
    std::vector<Event> events;
    CtlColors colors = CtlColors::System;
    HBRUSH brush = 0;
    COLORREF paint_items = 0;    // when non-zero, WM_DRAWITEM fills rcItem with it
    bool checked_items = true;   // every DRAWITEMSTRUCT so far had the right type, window and rectangle
};
inline ParentLog& parent_log() {
    static ParentLog log;
    return log;
}

inline void record_draw_item(const DRAWITEMSTRUCT* dis) {
    ParentLog& log = parent_log();
    char text[64] = {};
    GetWindowText(dis->hwndItem, text, sizeof text);
    log.events.push_back(draw(dis->itemAction, dis->itemState, text));
    RECT client;
    GetClientRect(dis->hwndItem, &client);
    bool ok = dis->CtlType == ODT_BUTTON && dis->CtlID == GetDlgCtrlID(dis->hwndItem) && dis->hDC != 0 &&
              dis->rcItem.left == 0 && dis->rcItem.top == 0 && dis->rcItem.right == client.right &&
              dis->rcItem.bottom == client.bottom;
    log.checked_items = log.checked_items && ok;
    if (log.paint_items != 0) {
        HBRUSH brush = CreateSolidBrush(log.paint_items);
        FillRect(dis->hDC, &dis->rcItem, brush);
        DeleteObject(brush);
    }
}

inline LRESULT parent_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ParentLog& log = parent_log();
    switch (message) {
        case WM_DRAWITEM:
            record_draw_item(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_COMMAND:
            log.events.push_back(command(wParam, HIWORD(lParam)));
            return 0;
        case WM_CTLCOLOR:
            if (log.colors == CtlColors::System) return DefWindowProc(hwnd, message, wParam, lParam);
            SetBkMode(wParam, TRANSPARENT);
            SetTextColor(wParam, RGB(0, 0, 0));
            return log.brush;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

inline void pump() {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

inline POINT on_screen(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return p;
}
inline void mouse_down(HWND hwnd, int x, int y) {
    POINT p = on_screen(hwnd, x, y);
    HeadlessMouseMove(p.x, p.y);
    HeadlessMouseDown(p.x, p.y);
    pump();
}
inline void mouse_move(HWND hwnd, int x, int y) {
    POINT p = on_screen(hwnd, x, y);
    HeadlessMouseMove(p.x, p.y);
    pump();
}
inline void mouse_up(HWND hwnd, int x, int y) {
    POINT p = on_screen(hwnd, x, y);
    HeadlessMouseUp(p.x, p.y);
    pump();
}
inline void click(HWND hwnd, int x, int y) {
    POINT p = on_screen(hwnd, x, y);
    HeadlessClick(p.x, p.y);
    pump();
}
inline void key(UINT vk) {
    HeadlessKeyPress(vk);
    pump();
}
inline void type(const char* text) {
    HeadlessType(text);
    pump();
}

inline COLORREF pixel(HWND hwnd, int x, int y) {
    HDC hdc = GetDC(hwnd);
    COLORREF c = GetPixel(hdc, x, y);
    ReleaseDC(hwnd, hdc);
    return c;
}

inline std::string text_of(HWND hwnd) {
    char buffer[300] = {};
    GetWindowText(hwnd, buffer, sizeof buffer);
    return buffer;
}

inline int text_width(const char* text) {
    HDC hdc = GetDC(0);
    SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    int width = LOWORD(GetTextExtent(hdc, text, static_cast<int>(std::char_traits<char>::length(text))));
    ReleaseDC(0, hdc);
    return width;
}

// The number of placeholders ("*") that fit in a field whose client area is
// client_width wide, between its margins of 2 pixels each side.
inline int stars_that_fit(int client_width) {
    std::string stars;
    while (text_width((stars + "*").c_str()) <= client_width - 2 * 2)
        stars += "*";
    return static_cast<int>(stars.size());
}

inline int line_height() {
    HDC hdc = GetDC(0);
    SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    int height = HIWORD(GetTextExtent(hdc, "M", 1));
    ReleaseDC(0, hdc);
    return height;
}

// A visible, active popup of 400 x 300 at (50, 50) whose proc records what
// its children send; destroyed with its controls after each test.
class ControlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!Win16IsStarted()) {
            ASSERT_TRUE(Win16Start(Win16Host::Headless)) << Win16StartError();
        }
        WNDCLASS wc{};
        if (!GetClassInfo(GetModuleInstance(), "ControlTestParent", &wc)) {
            wc.lpfnWndProc = parent_proc;
            wc.hInstance = GetModuleInstance();
            wc.hbrBackground = GetStockObject(LTGRAY_BRUSH);
            wc.lpszClassName = "ControlTestParent";
            RegisterClass(&wc);
        }
    }

    void SetUp() override {
        parent_log() = ParentLog{};
        parent_log().brush = CreateSolidBrush(kParentColor);
        m_parent = CreateWindowEx(0, "ControlTestParent", "", WS_POPUP, 50, 50, 400, 300, 0, 0,
                                  GetModuleInstance(), nullptr);
        ASSERT_NE(m_parent, 0);
        ShowWindow(m_parent, SW_SHOW);
        pump();
    }

    void TearDown() override {
        DestroyWindow(m_parent);
        pump();
        DeleteObject(parent_log().brush);
    }

    // A child control with the system font, as the program makes them.
    HWND make(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, WORD id) {
        HWND hwnd = CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, m_parent, id,
                                 GetModuleInstance(), nullptr);
        EXPECT_NE(hwnd, 0) << "class " << cls;
        SendMessage(hwnd, WM_SETFONT, GetStockObject(SYSTEM_FONT), MAKELPARAM(TRUE, 0));
        pump();
        return hwnd;
    }

    std::vector<Event>& events() { return parent_log().events; }
    void forget_events() { parent_log().events.clear(); }

    HWND m_parent = 0;
};

}   // namespace controls_test
