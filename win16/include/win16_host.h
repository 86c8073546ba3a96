// How the windowing layer is started and given what a real Windows would
// take from the executable file: which host presents the windows, and the
// program's resources. Tests also use the headless host's controls here.
#pragma once

#include <functional>
#include <vector>

#include "win16.h"

// ---------------------------------------------------------------------------
// Starting the layer

enum class Win16Host {
    Sdl,        // a real display: X11 through SDL2, or the layer's own Wayland host
    Headless,   // a virtual screen in memory, driven by a test
};

// Starts the layer on the given host. Returns FALSE, with the reason in
// Win16StartError(), when the host cannot start (for instance no display).
// Ends the layer cleanly at process exit.
BOOL Win16Start(Win16Host host);
const char* Win16StartError();
BOOL Win16IsStarted();

// The program's resources, as a resource compiler would have put them in the
// executable. RT_NAMETABLE (15) maps names to numeric ids, RT_BITMAP (2)
// entries hold device-independent bitmaps (BITMAPINFOHEADER, palette, bits),
// RT_GROUP_ICON (14) entries hold an .ico file image.
struct RESOURCEENTRY {
    WORD type;
    WORD id;
    const unsigned char* data;
    DWORD size;
};
struct MODULERESOURCES {
    const RESOURCEENTRY* entries;
    WORD count;
};
void Win16SetModuleResources(const MODULERESOURCES* resources);   // null: the module has no resources

// GDI handles come from the whole 16-bit range; this sets the next one handed
// out, so that a test can make a handle of 32768 or more occur.
void Win16SetNextGdiHandle(WORD handle);

// ---------------------------------------------------------------------------
// The headless host

// Size of the virtual screen; call before Win16Start(Win16Host::Headless).
// The default is 800 x 600.
void HeadlessSetScreenSize(int width, int height);

// Called whenever the program would block for input and nothing is waiting
// (the queue is empty and nothing needs painting). The hook looks at what the
// program shows and injects the next input. Returning false means the script
// has nothing more to give: the process then ends with status
// kHeadlessScriptEnded, so a test never hangs.
using HeadlessIdleHook = std::function<bool()>;
void HeadlessSetIdleHook(HeadlessIdleHook hook);
inline constexpr int kHeadlessScriptEnded = 97;

// Input, as a user would give it. Keys are virtual keys; characters are
// Latin-1 bytes. Mouse positions are screen coordinates.
void HeadlessKeyDown(UINT vk);
void HeadlessKeyUp(UINT vk);
void HeadlessKeyPress(UINT vk);            // down and up, with the WM_CHAR a key like Return or Space makes
void HeadlessShiftKeyPress(UINT vk);       // the same with Shift held
void HeadlessType(const char* latin1);     // one WM_CHAR per byte, with its key down and up
void HeadlessTypeText(const char* utf8);   // characters as a desktop's text input gives them, no keys
void HeadlessMouseMove(int x, int y);
void HeadlessMouseDown(int x, int y);
void HeadlessMouseUp(int x, int y);
void HeadlessClick(int x, int y);           // move, down, up
void HeadlessMiddleClick(int x, int y);     // move, the middle button down and up
void HeadlessCloseRequest(HWND topLevel);   // the host's close button

// What the user sees. Pixels are 0x00BBGGRR like COLORREF.
COLORREF HeadlessScreenPixel(int x, int y);
BOOL HeadlessScreenshot(const char* pngPath, HWND topLevel);   // 0: the whole screen
WORD HeadlessCursor();      // IDC_ARROW, IDC_WAIT or IDC_IBEAM: the program-wide pointer
HWND HeadlessTopWindow();   // the visible top-level window above the others, 0 if none
// The top-level windows whose pictures went to the screen since the last
// call, in the order they went.
std::vector<HWND> HeadlessTakePresents();

// The desktop's clipboard and primary selection (the text last selected
// anywhere, which the middle button pastes), UTF-8 text or none (null); a
// clipboard whose owner never answers a paste, until it is set again; the
// bell.
void HeadlessSetClipboard(const char* utf8);
void HeadlessSetClipboardSilent();
void HeadlessSetPrimarySelection(const char* utf8);
const char* HeadlessClipboard();
int HeadlessBeepCount();   // MessageBeep calls since the start
