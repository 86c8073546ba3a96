// The alert box: a topmost box without a title bar holding an optional
// icon, lines of text and one centred row of equal-width push buttons. It
// runs its own event handling until a button is chosen.
#include "ui/alert_box.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace {

constexpr const char* kAlertClass = "KelvoraAlert";
// Never drawn (the box has no title bar); it names the box in the task list.
constexpr const char* kAlertName = "Kelvora LITE";
// The longest text the program shows is a change report: one line for each
// of the eight servers and the empty line after the last "|". A longer text
// is cut, and its last line shown says so.
constexpr int kMaxLines = 24;
static_assert(kMaxLines > 8 + 1, "a change report must fit whole");
constexpr std::string_view kCutLine = "...";
constexpr int kMaxButtons = 8;
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kMinButtonWidth = 64;

// Pieces of a "|"-separated text, as views into the caller's text.
struct Pieces {
    std::array<std::string_view, kMaxLines> items;
    int count = 0;
};

// "a|b|" gives "a", "b", ""; the empty text gives nothing. Past the limit,
// the last piece is the cut mark, when there is one, in the place of the
// rest.
Pieces split(std::string_view text, int limit, std::string_view cut_mark = {}) {
    Pieces p;
    if (text.empty()) return p;
    size_t start = 0;
    while (p.count < limit) {
        size_t bar = text.find('|', start);
        p.items[p.count++] =
            text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        if (bar == std::string_view::npos) return p;
        start = bar + 1;
    }
    if (!cut_mark.empty()) p.items[limit - 1] = cut_mark;
    return p;
}

// State of the one box that may be up.
struct Alert {
    HWND box = 0;
    WORD chosen = 0;    // 0 until a button is chosen
    HWND tracked = 0;   // the button the left mouse button went down on
    HWND closing = 0;   // another window whose close request waits for the box to go
};
Alert s_alert;

LRESULT alert_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (s_alert.chosen == 0 && wParam != 0) s_alert.chosen = wParam;
            return 0;
        case WM_CTLCOLOR:
            SetBkMode(static_cast<HDC>(wParam), TRANSPARENT);
            SetTextColor(static_cast<HDC>(wParam), RGB(0, 0, 0));
            return GetStockObject(LTGRAY_BRUSH);
        case WM_CLOSE:
            // A close request from the host reaches the box through the
            // dialog keys as IDCANCEL, like Escape; the box itself is only
            // ever destroyed by AlertBox.
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void register_alert_class() {
    WNDCLASS existing{};
    if (GetClassInfo(GetModuleInstance(), kAlertClass, &existing)) return;
    WNDCLASS wc{};
    wc.lpfnWndProc = alert_proc;
    wc.hInstance = GetModuleInstance();
    wc.hbrBackground = GetStockObject(LTGRAY_BRUSH);
    wc.lpszClassName = kAlertClass;
    RegisterClass(&wc);
}

// Step 1: what was waiting is handled by its windows; commands are lost,
// since no loop is there to act on them.
void flush_waiting_events() {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void discard_keystrokes() {
    MSG msg;
    while (PeekMessage(&msg, 0, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
}

struct Layout {
    int text_x = 0, line_height = 0;
    int button_width = 0, button_height = 0, gap = 0;
    int client_width = 0, client_height = 0, buttons_y = 0;
};

int text_width(HDC hdc, std::string_view s) {
    return LOWORD(GetTextExtent(hdc, s.data(), static_cast<int>(s.size())));
}

Layout measure(WORD icon, const Pieces& lines, const Pieces& captions) {
    Layout l;
    HDC hdc = GetDC(0);
    SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    l.line_height = HIWORD(GetTextExtent(hdc, "M", 1));
    l.gap = LOWORD(GetTextExtent(hdc, "x", 1));
    int widest_line = 0;
    for (int i = 0; i < lines.count; ++i)
        widest_line = std::max(widest_line, text_width(hdc, lines.items[i]));
    int widest_caption = 0;
    for (int i = 0; i < captions.count; ++i)
        widest_caption = std::max(widest_caption, text_width(hdc, captions.items[i]));
    ReleaseDC(0, hdc);

    l.text_x = kMargin + (icon != kIconNone ? kIconSize + kMargin : 0);
    l.button_width = std::max(kMinButtonWidth, widest_caption + 4 * l.gap);
    l.button_height = l.line_height + 10;
    int row_width = captions.count * l.button_width + (captions.count - 1) * l.gap;
    int text_height = lines.count * l.line_height;
    int top_height = std::max(text_height, icon != kIconNone ? kIconSize : 0);
    l.client_width = std::max(l.text_x + widest_line + kMargin, row_width + 2 * kMargin);
    l.buttons_y = kMargin + top_height + (top_height > 0 ? kMargin : 0);
    l.client_height = l.buttons_y + l.button_height + kMargin;
    return l;
}

HWND create_box(WORD icon, const Pieces& lines, const Pieces& captions, WORD default_button) {
    Layout l = measure(icon, lines, captions);
    HINSTANCE inst = GetModuleInstance();
    // Owned by the program's active window, if any: the box is its dialog.
    HWND box = CreateWindowEx(WS_EX_TOPMOST | WS_EX_DLGMODALFRAME, kAlertClass, kAlertName, WS_POPUP | WS_DLGFRAME,
                              0, 0, l.client_width, l.client_height, GetActiveWindow(), 0, inst, nullptr);
    if (box == 0) return 0;

    // Grow the box by its frame so the client area is what was measured,
    // then centre it on the screen.
    RECT outer, client, screen;
    GetWindowRect(box, &outer);
    GetClientRect(box, &client);
    int width = l.client_width + (outer.right - outer.left) - client.right;
    int height = l.client_height + (outer.bottom - outer.top) - client.bottom;
    GetClientRect(GetDesktopWindow(), &screen);
    MoveWindow(box, (screen.right - width) / 2, (screen.bottom - height) / 2, width, height, FALSE);

    if (icon != kIconNone) {
        HWND picture = CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE | SS_ICON, kMargin, kMargin, kIconSize,
                                    kIconSize, box, 0, inst, nullptr);
        WORD id = icon == kIconStop ? IDI_HAND : IDI_EXCLAMATION;
        SendMessage(picture, STM_SETICON, LoadIcon(0, MAKEINTRESOURCE(id)), 0);
    }
    HFONT font = GetStockObject(SYSTEM_FONT);
    for (int i = 0; i < lines.count; ++i) {
        std::string line(lines.items[i]);
        HWND label = CreateWindow("STATIC", line.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, l.text_x,
                                  kMargin + i * l.line_height, l.client_width - l.text_x, l.line_height, box, 0,
                                  inst, nullptr);
        SendMessage(label, WM_SETFONT, font, MAKELPARAM(TRUE, 0));
    }
    int row_width = captions.count * l.button_width + (captions.count - 1) * l.gap;
    int x = (l.client_width - row_width) / 2;
    for (int i = 0; i < captions.count; ++i) {
        std::string caption(captions.items[i]);
        DWORD kind = (i + 1 == default_button) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        HWND button = CreateWindow("BUTTON", caption.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind,
                                   x + i * (l.button_width + l.gap), l.buttons_y, l.button_width, l.button_height,
                                   box, static_cast<HMENU>(i + 1), inst, nullptr);
        SendMessage(button, WM_SETFONT, font, MAKELPARAM(TRUE, 0));
    }
    return box;
}

// The box holds the mouse capture, so every mouse message comes to it; a
// press counts only on one of its buttons, which shows pressed while the
// pointer stays on it and is chosen by a release over it.
HWND push_button_at(HWND box, LPARAM lParam) {
    POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    for (HWND child = GetWindow(box, GW_CHILD); child != 0; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(child) == 0) continue;
        RECT r;
        GetWindowRect(child, &r);
        POINT origin{0, 0};
        ClientToScreen(box, &origin);
        int x = pt.x + origin.x, y = pt.y + origin.y;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return child;
    }
    return 0;
}

void track_mouse(const MSG& msg) {
    HWND under = push_button_at(s_alert.box, msg.lParam);
    switch (msg.message) {
        case WM_LBUTTONDOWN:
            s_alert.tracked = under;
            if (under != 0) {
                SetFocus(under);
                SendMessage(under, BM_SETSTATE, TRUE, 0);
            }
            break;
        case WM_MOUSEMOVE:
            if (s_alert.tracked != 0) SendMessage(s_alert.tracked, BM_SETSTATE, under == s_alert.tracked, 0);
            break;
        case WM_LBUTTONUP:
            if (s_alert.tracked != 0) {
                SendMessage(s_alert.tracked, BM_SETSTATE, FALSE, 0);
                if (under == s_alert.tracked) s_alert.chosen = static_cast<WORD>(GetDlgCtrlID(under));
            }
            s_alert.tracked = 0;
            break;
        default:
            break;
    }
}

bool is_input(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_CLOSE ||
           message == WM_NCLBUTTONDOWN || message == WM_NCLBUTTONUP || message == WM_NCMOUSEMOVE;
}

bool belongs_to_box(HWND hwnd) {
    return hwnd == s_alert.box || IsChild(s_alert.box, hwnd);
}

// Step 5: only the box's own events count until a button is chosen; the
// program's other windows still repaint but take no input.
void run_modal_loop() {
    while (s_alert.chosen == 0) {
        MSG msg;
        GetMessage(&msg, 0, 0, 0);
        if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
            if (msg.hwnd == s_alert.box) track_mouse(msg);
            continue;
        }
        if (!belongs_to_box(msg.hwnd)) {
            if (msg.message == WM_CLOSE)
                s_alert.closing = msg.hwnd;
            else if (!is_input(msg.message))
                DispatchMessage(&msg);
            continue;
        }
        if (!IsDialogMessage(s_alert.box, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (GetCapture() != s_alert.box) SetCapture(s_alert.box);
    }
}

}   // namespace

WORD AlertBox(WORD icon, const char* text, WORD defaultButton, const char* captions) {
    flush_waiting_events();

    register_alert_class();
    Pieces lines = split(text != nullptr ? text : "", kMaxLines, kCutLine);
    Pieces buttons = split(captions != nullptr ? captions : "", kMaxButtons);
    if (buttons.count == 0) buttons = split("OK", 1);
    s_alert = Alert{};
    s_alert.box = create_box(icon, lines, buttons, defaultButton);
    if (s_alert.box == 0) return 2;

    discard_keystrokes();

    ShowWindow(s_alert.box, SW_SHOW);
    SetCapture(s_alert.box);
    HWND first = GetDlgItem(s_alert.box, defaultButton);
    SetFocus(first != 0 ? first : GetDlgItem(s_alert.box, 1));

    run_modal_loop();

    WORD result = s_alert.chosen;
    HWND closing = s_alert.closing;
    DestroyWindow(s_alert.box);
    ReleaseCapture();
    s_alert = Alert{};
    // A close request made while the box was up is left for the caller's
    // loop, to act on once the command under way is over.
    if (closing != 0) PostMessage(closing, WM_CLOSE, 0, 0);
    // The focus went with the box's button. The caller moves it where it
    // wants it; otherwise the event loop's focus check puts it back into the
    // old-password field.
    return result;
}
