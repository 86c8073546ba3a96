// The windowing layer's public interface: a small window system with the
// shape of the Windows 3.x API (16-bit handles, window procedures, a message
// queue, dialog keyboard handling, a tiny GDI). The program includes only this
// header and win16_host.h; nothing of the host toolkit shows through.
//
// Texts are 8-bit ISO 8859-1 (Latin-1): window texts, WM_CHAR, what an edit
// field holds and what the clipboard gives it. A character Latin-1 lacks
// reaches a window as WM_CHAR with its code point above 0xFF and is refused.
//
// Handles are 16-bit numbers. LPARAM is as wide as a pointer, because the
// layer passes addresses in it (WM_DRAWITEM, LB_ADDSTRING, WM_SETTEXT) on a
// 64-bit host; everything else keeps its 16-bit width.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// Basic types

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint16_t;
using BOOL = int;
using ATOM = std::uint16_t;
using WPARAM = std::uint16_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using COLORREF = std::uint32_t;
using LPCSTR = const char*;
using LPSTR = char*;

using HANDLE = std::uint16_t;
using HWND = std::uint16_t;
using HDC = std::uint16_t;
using HGDIOBJ = std::uint16_t;
using HBITMAP = std::uint16_t;
using HBRUSH = std::uint16_t;
using HPEN = std::uint16_t;
using HFONT = std::uint16_t;
using HICON = std::uint16_t;
using HCURSOR = std::uint16_t;
using HMENU = std::uint16_t;
using HINSTANCE = std::uint16_t;
using HACCEL = std::uint16_t;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Masks before narrowing, so 0x00120034 gives 0x0034. It suits packed values; an address in lParam
// has to be used whole.
constexpr WORD LOWORD(LPARAM l) {
    return static_cast<WORD>(l & 0xFFFF);
}
// Bits above the 32nd are dropped, so 0x00120034 gives 0x0012. The result is unsigned: a packed
// coordinate of -1 comes back as 0xFFFF and needs a cast to a signed 16-bit type.
constexpr WORD HIWORD(LPARAM l) {
    return static_cast<WORD>((l >> 16) & 0xFFFF);
}
// Both halves are widened to unsigned 32 bits before the shift, so a high word of 0x8000 does not
// run into the sign of an int. On a 64-bit host the result stays positive.
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
// Red sits in the lowest byte, the reverse of the usual web notation: RGB(255, 128, 0) is
// 0x000080FF.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) {
    return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
// The mask ignores the top byte of the COLORREF, which RGB leaves at zero.
constexpr BYTE GetBValue(COLORREF c) {
    return static_cast<BYTE>((c >> 16) & 0xFF);
}

// An integer resource id in the place of a name, as Windows does it: the
// "address" is below 0x10000.
inline LPCSTR MAKEINTRESOURCE(WORD id) {
    // The id is widened to pointer size first, since a direct cast from 16 bits would change the
    // size. The result is a number in disguise and must not be read as a string.
    return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id));
}
// Has to be asked before a resource name is treated as text. A null pointer also passes, as id 0.
inline bool IS_INTRESOURCE(LPCSTR p) {
    return reinterpret_cast<std::uintptr_t>(p) < 0x10000;
}

struct POINT {
    int x;
    int y;
};

// right and bottom lie just outside the area, so the width is right - left. A client rectangle
// starts at 0,0, which is why FacePainter can use right and bottom directly as width and height.
struct RECT {
    int left;
    int top;
    int right;
    int bottom;
};

// Filled by GetMessage or PeekMessage, then offered to IsDialogMessage, and if that declines it,
// passed to TranslateMessage and DispatchMessage. pt is the pointer position in screen
// coordinates.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// Describes what the windows of a class share. lpfnWndProc receives their messages, and
// lpszClassName is the name CreateWindowEx looks the class up by.
struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// lParam of WM_CREATE and WM_NCCREATE points to this, and lpCreateParams is the last argument of
// CreateWindowEx. Height comes before width and y before x, so initialising by position is easy to
// get wrong.
struct CREATESTRUCT {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    DWORD style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

// BeginPaint fills it in and EndPaint needs the same structure back. rcPaint bounds the part that
// needs drawing.
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

// Arrives by address in lParam of WM_DRAWITEM. itemAction holds the reason for the call and
// itemState the look to draw; both are bit sets, so test them with & and not with ==.
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    // This has 32 bits, so it cannot hold an address on a 64-bit host.
    DWORD itemData;
};

// ---------------------------------------------------------------------------
// Messages

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_CTLCOLOR = 0x0019;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCLBUTTONUP = 0x00A2;
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_KEYLAST = 0x0108;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MOUSELAST = 0x0209;
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
// Numbers from here on belong to the window class, and the classes reuse them: BM_SETCHECK,
// EM_SETSEL, LB_ADDSTRING and DM_SETDEFID are all 0x0401. Sending one to the wrong kind of window
// therefore triggers something else instead of being ignored.
inline constexpr UINT WM_USER = 0x0400;

// Button messages and notifications
inline constexpr UINT BM_GETCHECK = WM_USER + 0;
inline constexpr UINT BM_SETCHECK = WM_USER + 1;
inline constexpr UINT BM_GETSTATE = WM_USER + 2;
// Changes the pushed look without producing a click, so no BN_CLICKED follows.
inline constexpr UINT BM_SETSTATE = WM_USER + 3;
inline constexpr UINT BM_SETSTYLE = WM_USER + 4;
inline constexpr WORD BN_CLICKED = 0;
inline constexpr WORD BST_PUSHED = 0x0004;
inline constexpr WORD BST_FOCUS = 0x0008;

// Edit messages and notifications
inline constexpr UINT EM_GETSEL = WM_USER + 0;
inline constexpr UINT EM_SETSEL = WM_USER + 1;
inline constexpr UINT EM_REPLACESEL = WM_USER + 18;
inline constexpr UINT EM_LIMITTEXT = WM_USER + 21;
inline constexpr UINT EM_SETPASSWORDCHAR = WM_USER + 28;
inline constexpr UINT EM_GETPASSWORDCHAR = WM_USER + 34;
inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
inline constexpr WORD EN_CHANGE = 0x0300;
inline constexpr WORD EN_MAXTEXT = 0x0501;

// List box messages and notifications
inline constexpr UINT LB_ADDSTRING = WM_USER + 1;   // 0x0401
inline constexpr UINT LB_RESETCONTENT = WM_USER + 5;
inline constexpr UINT LB_SETSEL = WM_USER + 6;   // 0x0406
inline constexpr UINT LB_GETSEL = WM_USER + 8;   // 0x0408
inline constexpr UINT LB_GETCURSEL = WM_USER + 9;
inline constexpr UINT LB_GETTEXT = WM_USER + 10;
inline constexpr UINT LB_GETTEXTLEN = WM_USER + 11;
inline constexpr UINT LB_GETCOUNT = WM_USER + 12;   // 0x040C
inline constexpr UINT LB_GETSELCOUNT = WM_USER + 17;
inline constexpr UINT LB_SETCARETINDEX = WM_USER + 31;
inline constexpr UINT LB_GETCARETINDEX = WM_USER + 32;
// Index 0 is a valid item, so compare with LB_ERR and not with 0. Do so before narrowing the
// result: as a WORD, -1 becomes 65535.
inline constexpr LRESULT LB_ERR = -1;
inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD LBN_DBLCLK = 2;
inline constexpr WORD LBN_SETFOCUS = 4;
inline constexpr WORD LBN_KILLFOCUS = 5;

// Static messages
inline constexpr UINT STM_SETICON = WM_USER + 0;
inline constexpr UINT STM_GETICON = WM_USER + 1;

// Dialog manager
inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
// Stands in the high word of the DM_GETDEFID answer, with the id in the low word. It tells a real
// default id from the plain 0 of a window that does not know the message.
inline constexpr WORD DC_HASDEFID = 0x534B;

// WM_GETDLGCODE answers
inline constexpr UINT DLGC_WANTARROWS = 0x0001;
inline constexpr UINT DLGC_WANTTAB = 0x0002;
inline constexpr UINT DLGC_WANTALLKEYS = 0x0004;
// Shares its bit with DLGC_WANTALLKEYS, so an answer cannot distinguish the two.
inline constexpr UINT DLGC_WANTMESSAGE = 0x0004;
// Lets the dialog keyboard handling select a field's whole text when Tab moves into it.
inline constexpr UINT DLGC_HASSETSEL = 0x0008;
inline constexpr UINT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr UINT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr UINT DLGC_RADIOBUTTON = 0x0040;
inline constexpr UINT DLGC_WANTCHARS = 0x0080;
inline constexpr UINT DLGC_STATIC = 0x0100;
inline constexpr UINT DLGC_BUTTON = 0x2000;

// WM_NCHITTEST answers
inline constexpr int HTERROR = -2;
// Negative answers are meaningful here, so a hit-test result must stay signed. This one passes the
// point on to the window underneath.
inline constexpr int HTTRANSPARENT = -1;
inline constexpr int HTNOWHERE = 0;
inline constexpr int HTCLIENT = 1;
inline constexpr int HTCAPTION = 2;
inline constexpr int HTBORDER = 18;

// WM_CTLCOLOR kinds (the high word of lParam)
inline constexpr WORD CTLCOLOR_MSGBOX = 0;
inline constexpr WORD CTLCOLOR_EDIT = 1;
inline constexpr WORD CTLCOLOR_LISTBOX = 2;
inline constexpr WORD CTLCOLOR_BTN = 3;
inline constexpr WORD CTLCOLOR_DLG = 4;
inline constexpr WORD CTLCOLOR_SCROLLBAR = 5;
inline constexpr WORD CTLCOLOR_STATIC = 6;

// Owner drawing
inline constexpr UINT ODT_MENU = 1;
inline constexpr UINT ODT_LISTBOX = 2;
inline constexpr UINT ODT_COMBOBOX = 3;
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
// Set when the pressed state changes. FacePainter draws for this and for ODA_DRAWENTIRE, and
// returns on ODA_FOCUS alone.
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODA_FOCUS = 0x0004;
// Set while the button is held down; FacePainter uses it to choose the second picture of a face.
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_GRAYED = 0x0002;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_CHECKED = 0x0008;
inline constexpr UINT ODS_FOCUS = 0x0010;

// ---------------------------------------------------------------------------
// Styles

inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Both bits of WS_BORDER and WS_DLGFRAME together. A window has a caption if (style & WS_CAPTION)
// == WS_CAPTION; a nonzero test would also accept a plain border.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
// This and WS_MAXIMIZEBOX have the same values as WS_GROUP and WS_TABSTOP. The bits mean boxes on
// a window with a caption and keyboard grouping on a control.
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;

inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;

inline constexpr DWORD BS_PUSHBUTTON = 0x00;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x01;
// The button kinds are numbers, not flags. 0x0B contains the bit of BS_DEFPUSHBUTTON, so the kind
// has to be compared as a whole.
inline constexpr DWORD BS_OWNERDRAW = 0x0B;

inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;

inline constexpr DWORD SS_LEFT = 0x00;
inline constexpr DWORD SS_CENTER = 0x01;
inline constexpr DWORD SS_RIGHT = 0x02;
// Also a number: 3 is SS_CENTER and SS_RIGHT combined, so testing single bits would mistake an
// icon for aligned text.
inline constexpr DWORD SS_ICON = 0x03;

inline constexpr DWORD LBS_NOTIFY = 0x0001;
// With sorting, a new item may land anywhere, so its index has to be taken from the LB_ADDSTRING
// answer.
inline constexpr DWORD LBS_SORT = 0x0002;
inline constexpr DWORD LBS_MULTIPLESEL = 0x0008;

// Class styles
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;

// GetClassWord / SetClassWord
inline constexpr int GCW_HBRBACKGROUND = -10;
// Negative indexes name the class's own fields. A change through SetClassWord affects the other
// windows of that class too.
inline constexpr int GCW_HCURSOR = -12;
inline constexpr int GCW_HICON = -14;

// ShowWindow
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

// Dialog command ids
inline constexpr WORD IDOK = 1;
// Escape in a dialog is reported as this id. It is also the number AlertBox returns for Escape.
inline constexpr WORD IDCANCEL = 2;

// PeekMessage
inline constexpr UINT PM_NOREMOVE = 0x0000;
// Without this flag the message stays in the queue, and the next PeekMessage finds it again.
inline constexpr UINT PM_REMOVE = 0x0001;

// GetSystemMetrics
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;

// Virtual keys
inline constexpr UINT VK_LBUTTON = 0x01;
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_INSERT = 0x2D;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_F1 = 0x70;   // F2 to F12 follow; of the function keys only F1 reaches the layer

// Mouse key state in wParam of mouse messages
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_SHIFT = 0x0004;

// ---------------------------------------------------------------------------
// GDI constants

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATINVERT = 0x005A0049;
// Inverting the same area twice restores it, which suits temporary highlights.
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

// Pen styles (every pen is drawn solid except the null pen)
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_NULL = 5;

// GetDeviceCaps
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
// The colour depth is BITSPIXEL times PLANES; either number alone can be too small.
inline constexpr int PLANES = 14;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// Stock objects
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
// Selected for Rectangle, it leaves the inside untouched, so just the outline appears.
inline constexpr int NULL_BRUSH = 5;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;

// GetCurrentObject kinds
inline constexpr UINT OBJ_PEN = 1;
inline constexpr UINT OBJ_BRUSH = 2;
inline constexpr UINT OBJ_FONT = 6;
inline constexpr UINT OBJ_BITMAP = 7;

// System colours
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
// The COLOR_ values are indexes for GetSysColor and GetSysColorBrush, not colours. Passed as a
// COLORREF, 20 would be a nearly black red.
inline constexpr int COLOR_BTNHIGHLIGHT = 20;

// DrawText
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
// Takes effect together with DT_SINGLELINE.
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_WORDBREAK = 0x0010;
// Without it an "&" is not drawn but underlines the character after it.
inline constexpr UINT DT_NOPREFIX = 0x0800;
// Measures instead of drawing: DrawText adjusts the rectangle to the text, and a second call
// without the flag draws it.
inline constexpr UINT DT_CALCRECT = 0x0400;

// Resource types and the system's own resources
inline constexpr WORD RT_CURSOR = 1;
inline constexpr WORD RT_BITMAP = 2;
inline constexpr WORD RT_ICON = 3;
inline constexpr WORD RT_ACCELERATOR = 9;
inline constexpr WORD RT_GROUP_ICON = 14;
inline constexpr WORD RT_NAMETABLE = 15;

inline constexpr WORD IDC_ARROW = 32512;
inline constexpr WORD IDC_IBEAM = 32513;
inline constexpr WORD IDC_WAIT = 32514;
// The same number as IDC_ARROW. The function called, LoadIcon or LoadCursor, decides which is
// meant, and the number goes in through MAKEINTRESOURCE.
inline constexpr WORD IDI_APPLICATION = 32512;
inline constexpr WORD IDI_HAND = 32513;
inline constexpr WORD IDI_QUESTION = 32514;
inline constexpr WORD IDI_EXCLAMATION = 32515;
inline constexpr WORD IDI_ASTERISK = 32516;

// ---------------------------------------------------------------------------
// Window classes and windows

ATOM RegisterClass(const WNDCLASS* wc);
BOOL GetClassInfo(HINSTANCE hInstance, LPCSTR className, WNDCLASS* wc);
WORD GetClassWord(HWND hwnd, int index);
WORD SetClassWord(HWND hwnd, int index, WORD value);
int GetClassName(HWND hwnd, LPSTR buffer, int maxCount);

// menuOrId is the control id for a child window and a menu handle otherwise. GetDlgItem finds the
// child by that id later. The result is 0 on failure.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE hInstance, void* param);
inline HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                         HWND parent, HMENU menuOrId, HINSTANCE hInstance, void* param) {
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menuOrId, hInstance,
                          param);
}
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetParent(HWND hwnd);
HWND GetDesktopWindow();
// Gives 0 when the dialog has no child with that id.
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
DWORD GetWindowStyle(HWND hwnd);   // the style bits the window was created with
DWORD GetWindowExStyle(HWND hwnd);

// GetWindow relations, for walking the children in creation order.
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_CHILD = 5;
// To visit the children, start with GW_CHILD on the parent and follow GW_HWNDNEXT until the result
// is 0.
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetActiveWindow();

int GetWindowText(HWND hwnd, LPSTR buffer, int maxCount);   // copies at most maxCount-1 chars and a NUL
BOOL SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowTextLength(HWND hwnd);

void GetClientRect(HWND hwnd, RECT* rect);
void GetWindowRect(HWND hwnd, RECT* rect);   // outer rectangle in screen coordinates
// Takes a width and a height, not the right and bottom edges a RECT holds.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
void ClientToScreen(HWND hwnd, POINT* pt);
void ScreenToClient(HWND hwnd, POINT* pt);
HWND WindowFromPoint(POINT screenPoint);
int GetSystemMetrics(int index);

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Used when a window's procedure has been replaced: the new one hands on the messages it does not
// treat itself to the old one.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Messages, focus, capture, pointer

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Returns after the window procedure has finished, so lParam may point to a local variable. With
// PostMessage the data must still exist when the message is taken from the queue.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Since the result never becomes 0, a loop around it needs its own condition to end.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);   // blocks; never returns 0 here
void WaitMessage();                                                     // blocks until a message is waiting
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
// Nonzero means the message has been dealt with, and it must not go to TranslateMessage and
// DispatchMessage as well.
BOOL IsDialogMessage(HWND dialog, MSG* msg);

HWND SetFocus(HWND hwnd);   // returns the window that had the focus
HWND GetFocus();
HWND SetCapture(HWND hwnd);   // returns the window that had the capture
void ReleaseCapture();
HWND GetCapture();
int GetKeyState(int virtualKey);   // high bit set while the key is down

// Two presses of the left button within this many milliseconds and a few
// pixels are a double click (WM_LBUTTONDBLCLK) for a class with CS_DBLCLKS.
UINT GetDoubleClickTime();
void SetDoubleClickTime(UINT milliseconds);   // 0: the default, 500
void MessageBeep(UINT type);                  // the desktop's bell, whatever the type

HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR name);   // hInstance 0: IDC_ARROW, IDC_WAIT, IDC_IBEAM
HCURSOR SetCursor(HCURSOR cursor);                      // one pointer for all of the program's windows

// ---------------------------------------------------------------------------
// GDI

HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
// Marks the update area as valid. A WM_PAINT handler that neither calls it nor passes the message
// to DefWindowProc would get WM_PAINT again and again.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// A null rect stands for the whole client area. Nothing is drawn at once; UpdateWindow forces the
// WM_PAINT.
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
void ValidateRect(HWND hwnd, const RECT* rect);
void UpdateWindow(HWND hwnd);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);

HBRUSH CreateSolidBrush(COLORREF color);
HPEN CreatePen(int style, int width, COLORREF color);
// Stock objects belong to the system and need no DeleteObject, unlike the results of CreatePen and
// CreateSolidBrush.
HGDIOBJ GetStockObject(int index);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);   // the object that was selected before, 0 on failure
HGDIOBJ GetCurrentObject(HDC hdc, UINT kind);
// An object must not be selected in a DC when it is deleted, so put the previous one back first.
BOOL DeleteObject(HGDIOBJ object);
// The new DC starts with a tiny bitmap of its own, so a real one must be selected before drawing
// in it or copying from it.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// Width and height hold for source and target alike, so nothing is scaled.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);

COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF SetBkColor(HDC hdc, COLORREF color);
int SetBkMode(HDC hdc, int mode);
COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);   // outline in the pen, inside in the brush
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);
BOOL MoveTo(HDC hdc, int x, int y);
// The end point itself is not drawn, but becomes the start of the next LineTo.
BOOL LineTo(HDC hdc, int x, int y);
BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count);
DWORD GetTextExtent(HDC hdc, LPCSTR text, int count);   // width in the low word, height in the high word
int DrawText(HDC hdc, LPCSTR text, int count, RECT* rect, UINT format);
// Draws by inverting, so a second call with the same rectangle removes it.
void DrawFocusRect(HDC hdc, const RECT* rect);
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
int GetDeviceCaps(HDC hdc, int index);

// Resources of the program (see win16_host.h for how they are provided).
HBITMAP LoadBitmap(HINSTANCE hInstance, LPCSTR name);
HICON LoadIcon(HINSTANCE hInstance, LPCSTR name);   // hInstance 0: IDI_EXCLAMATION, IDI_HAND, ...
HINSTANCE GetModuleInstance();                      // the program's own instance handle

// ---------------------------------------------------------------------------
// Accelerator tables
//
// An RT_ACCELERATOR resource is a run of five-byte entries, numbers
// little-endian: BYTE flags, WORD virtual key, WORD command id. An entry
// matches the key going down while Shift, Ctrl and Alt are held exactly as
// its flags say. Left out: entries for characters (without FVIRTKEY), which
// never match, and the menu flashing FNOINVERT would turn off.

inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

// The table, loaded once and kept for the whole run; 0 when the module has
// no such resource or it holds no entry.
HACCEL LoadAccelerators(HINSTANCE hInstance, LPCSTR name);
// For a key going down in hwnd or a window inside it that an entry of the
// table matches: sends hwnd WM_COMMAND with the entry's command id (lParam:
// high word 1, as from an accelerator) and returns 1. Otherwise 0, and the
// message is the caller's to handle.
int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg);
