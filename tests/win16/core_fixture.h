// Helpers for the core tests: the layer started once on the headless host,
// a window class that records every message it is sent (and answers a few
// as the test asks), and a pump that runs the queue dry.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <map>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "internal.h"

namespace core_test {

inline constexpr char kRecorderClass[] = "CoreRecorder";

// One message as a window procedure saw it.
struct Seen {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    bool operator==(const Seen& o) const { return hwnd == o.hwnd && message == o.message && wParam == o.wParam; }
};

inline const char* message_name(UINT m) {
    switch (m) {
        case WM_NCCREATE:
            return "WM_NCCREATE";
        case WM_CREATE:
            return "WM_CREATE";
        case WM_SHOWWINDOW:
            return "WM_SHOWWINDOW";
        case WM_DESTROY:
            return "WM_DESTROY";
        case WM_NCDESTROY:
            return "WM_NCDESTROY";
        case WM_SETFOCUS:
            return "WM_SETFOCUS";
        case WM_KILLFOCUS:
            return "WM_KILLFOCUS";
        case WM_PAINT:
            return "WM_PAINT";
        case WM_ERASEBKGND:
            return "WM_ERASEBKGND";
        case WM_KEYDOWN:
            return "WM_KEYDOWN";
        case WM_KEYUP:
            return "WM_KEYUP";
        case WM_CHAR:
            return "WM_CHAR";
        case WM_COMMAND:
            return "WM_COMMAND";
        case WM_MOUSEMOVE:
            return "WM_MOUSEMOVE";
        case WM_LBUTTONDOWN:
            return "WM_LBUTTONDOWN";
        case WM_LBUTTONUP:
            return "WM_LBUTTONUP";
        default:
            return "message";
    }
}

inline std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "{hwnd " << s.hwnd << ", " << message_name(s.message) << " 0x" << std::hex << s.message
              << std::dec << ", wParam " << s.wParam << "}";
}

// What the recorder saw and how it answers.
struct Recorder {
    std::vector<Seen> seen;
    std::vector<MSG> details;          // the same messages with their lParam
    std::map<HWND, UINT> dlg_codes;    // WM_GETDLGCODE answers
    std::map<HWND, LRESULT> def_ids;   // DM_GETDEFID answers
    bool fail_create = false;          // WM_CREATE answers -1
    CREATESTRUCT last_create{};
    std::map<HWND, COLORREF> paint_colour;   // WM_PAINT fills the client area with it

    // The messages seen, of the given kinds only.
    std::vector<Seen> only(std::initializer_list<UINT> kinds) const {
        std::vector<Seen> out;
        for (const Seen& s : seen) {
            if (std::find(kinds.begin(), kinds.end(), s.message) != kinds.end()) out.push_back(s);
        }
        return out;
    }
    void clear() {
        seen.clear();
        details.clear();
    }
};

inline Recorder& recorder() {
    static Recorder r;
    return r;
}

inline void paint_with_colour(HWND hwnd, COLORREF colour) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(hdc, &client, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
}

inline LRESULT recorder_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Recorder& r = recorder();
    r.seen.push_back({hwnd, message, wParam});
    r.details.push_back({hwnd, message, wParam, lParam, 0, {}});
    switch (message) {
        case WM_CREATE:
            r.last_create = *reinterpret_cast<const CREATESTRUCT*>(lParam);
            return r.fail_create ? -1 : 0;
        case WM_GETDLGCODE:
            if (auto it = r.dlg_codes.find(hwnd); it != r.dlg_codes.end()) return it->second;
            return 0;
        case DM_GETDEFID:
            if (auto it = r.def_ids.find(hwnd); it != r.def_ids.end()) return it->second;
            return 0;
        case WM_PAINT:
            if (auto it = r.paint_colour.find(hwnd); it != r.paint_colour.end()) {
                paint_with_colour(hwnd, it->second);
                return 0;
            }
            break;
        default:
            break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Dispatches everything waiting, painting included, until the queue is dry.
inline void pump() {
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// The same through the dialog manager of dlg.
inline void pump_dialog(HWND dlg) {
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE); ++i) {
        if (!IsDialogMessage(dlg, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

// Starts the layer once per process, registers the recorder and, after each
// test, destroys what the test made and leaves no input behind.
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool started = Win16Start(Win16Host::Headless) != FALSE;
        ASSERT_TRUE(started) << Win16StartError();
        WNDCLASS wc{};
        if (!GetClassInfo(0, kRecorderClass, &wc)) {
            wc.lpfnWndProc = recorder_proc;
            wc.lpszClassName = kRecorderClass;
            ASSERT_NE(RegisterClass(&wc), 0);
        }
        recorder() = Recorder{};
    }

    void TearDown() override {
        ReleaseCapture();
        SetFocus(0);
        for (HWND h : m_windows) {
            if (IsWindow(h)) DestroyWindow(h);
        }
        HeadlessKeyUp(VK_SHIFT);
        HeadlessMouseUp(-1000, -1000);
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        }
        recorder() = Recorder{};
    }

    HWND top_level(DWORD style = WS_POPUP, int x = 100, int y = 100, int w = 300, int h = 200, DWORD ex = 0,
                   const char* title = "Top") {
        HWND h_ = CreateWindowEx(ex, kRecorderClass, title, style, x, y, w, h, 0, 0, 0, nullptr);
        m_windows.push_back(h_);
        return h_;
    }

    HWND child(HWND parent, WORD id, DWORD style = WS_VISIBLE, int x = 10, int y = 10, int w = 50, int h = 20,
               const char* cls = kRecorderClass, const char* text = "") {
        return CreateWindow(cls, text, WS_CHILD | style, x, y, w, h, parent, id, 0, nullptr);
    }

    std::vector<HWND> m_windows;
};

}   // namespace core_test
