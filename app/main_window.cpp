// The main window: a fixed 500 x 275 dialog-framed window, centred across
// the screen a little above its middle, with the server list, the user's
// name, three password fields and three picture buttons.
#include "app/main_window.h"

#include <array>

#include "app/event_loop.h"
#include "app/startup.h"
#include "app/state.h"
#include "netware/server_list.h"
#include "ui/button_faces.h"

namespace {

// Builds the window once, then answers its messages for the rest of the run. BuildMainWindow
// stores the shared handles kept in app/state, and its steps depend on their order. The window
// procedure never acts on a command itself: it passes commands and close requests to NoteCommand,
// and the event loop carries them out. Painting and control colours both read the class background
// brush, which is 0 until set_grey_background installs one.
constexpr const char* kMainWindowClass = "KelvoraLite";
constexpr const char* kTitle = "Kelvora LITE - 2.0";
constexpr int kWidth = 500;
constexpr int kHeight = 275;
constexpr COLORREF kBackground = RGB(128, 128, 128);

struct ControlSpec {
    WORD id;
    const char* cls;
    const char* text;   // null: the user's name
    DWORD style;        // besides WS_CHILD and WS_VISIBLE
    int x, y, w, h;
};

// In creation order, which is also the Tab order of those with a tab stop.
constexpr std::array<ControlSpec, 11> kControls{{
    {kChangeButtonId, "BUTTON", "", WS_TABSTOP | BS_OWNERDRAW, 230, 190, 63, 39},
    {kDoneButtonId, "BUTTON", "", WS_TABSTOP | BS_OWNERDRAW, 320, 190, 63, 39},
    {kHelpButtonId, "BUTTON", "", BS_OWNERDRAW, 410, 190, 63, 39},
    {kOldPasswordEditId, "EDIT", "", WS_BORDER | WS_TABSTOP | ES_PASSWORD, 350, 10, 120, 30},
    {kNewPasswordEditId, "EDIT", "", WS_BORDER | WS_TABSTOP | ES_PASSWORD, 350, 50, 120, 30},
    {kRetypePasswordEditId, "EDIT", "", WS_BORDER | WS_TABSTOP | ES_PASSWORD, 350, 90, 120, 30},
    {kUserNameLabelId, "STATIC", nullptr, SS_LEFT, 40, 205, 150, 150},
    {kServerListId, "ListBox", "Servers", WS_BORDER | LBS_MULTIPLESEL | LBS_NOTIFY, 10, 10, 130, 180},
    {401, "Static", "Old Password: ", SS_RIGHT, 190, 13, 150, 30},
    {402, "Static", "New Password: ", SS_RIGHT, 190, 53, 150, 30},
    {403, "Static", "Retype Password: ", SS_RIGHT, 190, 93, 150, 30},
}};

// The grey of the background, statics and buttons: transparent text
// background, black text. Everything else keeps the system's colours.
LRESULT on_ctlcolor(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    // Win16 packs the kind of control into the high word of lParam and the control's handle into
    // the low word.
    WORD kind = HIWORD(lParam);
    if (kind != CTLCOLOR_STATIC && kind != CTLCOLOR_BTN && kind != CTLCOLOR_DLG)
        return DefWindowProc(hwnd, WM_CTLCOLOR, wParam, lParam);
    HDC hdc = static_cast<HDC>(wParam);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, RGB(0, 0, 0));
    // The result is the brush the control's background is painted with; taking the class brush
    // makes the controls match the window around them.
    return GetClassWord(hwnd, GCW_HBRBACKGROUND);
}

// BeginPaint and EndPaint run even while there is no brush, because they validate the update
// region; without them WM_PAINT would keep coming back.
void on_paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    HBRUSH brush = GetClassWord(hwnd, GCW_HBRBACKGROUND);
    if (brush != 0) FillRect(hdc, &ps.rcPaint, brush);
    EndPaint(hwnd, &ps);
}

LRESULT main_window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            on_paint(hwnd);
            return 0;
        case WM_CTLCOLOR:
            return on_ctlcolor(hwnd, wParam, lParam);
        case WM_DRAWITEM:
            FacePainter(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_COMMAND:
            // In Win16 wParam is the control id alone and the notification code travels in lParam,
            // so list box and edit notifications arrive here too; dispatch ignores their ids.
            NoteCommand(wParam);
            return 0;
        case WM_CLOSE:
            // Closing becomes the same command as Cancel and so ends in Shutdown. Keeping it from
            // DefWindowProc stops the window being destroyed in the middle of message handling.
            NoteCommand(IDCANCEL);
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// The window is created without WS_VISIBLE, so that the controls, the list and the faces are in
// place before ShowWindow.
HWND create_main_window() {
    WNDCLASS wc{};
    wc.lpfnWndProc = main_window_proc;
    wc.hInstance = GetModuleInstance();
    wc.hIcon = LoadIcon(GetModuleInstance(), MAKEINTRESOURCE(1));
    wc.lpszClassName = kMainWindowClass;
    RegisterClass(&wc);
    // On a 640 x 480 screen this gives x = 320 - 250 = 70 and y = 240 - 148 = 92, ten pixels above
    // the exact middle at 102.
    int x = ScreenWidth / 2 - 250;
    int y = ScreenHeight / 2 - 148;
    return CreateWindowEx(WS_EX_DLGMODALFRAME, kMainWindowClass, kTitle, WS_OVERLAPPED | WS_BORDER, x, y, kWidth,
                          kHeight, 0, 0, GetModuleInstance(), nullptr);
}

void create_controls() {
    HDC hdc = GetDC(MainWindow);
    // A fresh DC has the system font selected; that is a stock object, so the handle stays good
    // after ReleaseDC.
    HFONT font = GetCurrentObject(hdc, OBJ_FONT);
    ReleaseDC(MainWindow, hdc);
    for (const ControlSpec& c : kControls) {
        const char* text = c.text != nullptr ? c.text : UserName.c_str();
        HWND control = CreateWindow(c.cls, text, WS_CHILD | WS_VISIBLE | c.style, c.x, c.y, c.w, c.h, MainWindow,
                                    c.id, GetModuleInstance(), nullptr);
        // A control that could not be created is skipped, and GetDlgItem later gives 0 for it.
        if (control != 0) SendMessage(control, WM_SETFONT, font, MAKELPARAM(TRUE, 0));
    }
}

void set_grey_background() {
    HBRUSH grey = CreateSolidBrush(kBackground);
    // The class holds the brush from here on, so it must not be deleted while the window can still
    // paint.
    SetClassWord(MainWindow, GCW_HBRBACKGROUND, grey);
    // No erase is needed: on_paint fills the invalid area with the new brush.
    InvalidateRect(MainWindow, nullptr, FALSE);
}

}   // namespace

void BuildMainWindow() {
    // Has to come before create_controls, which copies UserName into the label.
    FindUserName();

    RECT screen;
    GetClientRect(GetDesktopWindow(), &screen);
    ScreenWidth = static_cast<short>(screen.right);
    ScreenHeight = static_cast<short>(screen.bottom);

    MainWindow = create_main_window();
    if (MainWindow == 0) FatalError(kFatalNoMainWindow, "the main window cannot be created");

    create_controls();

    ServerList = GetDlgItem(MainWindow, kServerListId);
    FillServerList();

    LoadButtonFaces();

    ShowWindow(MainWindow, SW_SHOW);

    ChangeButton = GetDlgItem(MainWindow, kChangeButtonId);
    DoneButton = GetDlgItem(MainWindow, kDoneButtonId);
    OldPasswordEdit = GetDlgItem(MainWindow, kOldPasswordEditId);
    NewPasswordEdit = GetDlgItem(MainWindow, kNewPasswordEditId);
    RetypePasswordEdit = GetDlgItem(MainWindow, kRetypePasswordEditId);
    UserNameLabel = GetDlgItem(MainWindow, kUserNameLabelId);

    set_grey_background();

    SetFocus(OldPasswordEdit);
}
