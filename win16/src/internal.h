// The windowing layer's own view of itself: windows, classes, device
// contexts, surfaces and the host backend, shared by the layer's files and
// never seen by the program. Each section names the file that implements it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "backend/display_lost.h"   // display_lost(), for every host
#include "win16.h"
#include "win16_host.h"

namespace win16 {

// ---------------------------------------------------------------------------
// Surfaces (gdi.cpp). A surface is a block of 0x00RRGGBB pixels, row by row.
// Each top-level window draws into its own surface of its outer size; a
// memory bitmap is a surface too.

struct Surface {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    void resize(int w, int h, std::uint32_t fill = 0);
    std::uint32_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
};

inline std::uint32_t to_pixel(COLORREF c) {
    return (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (static_cast<std::uint32_t>(GetGValue(c)) << 8) |
           GetBValue(c);
}
inline COLORREF from_pixel(std::uint32_t p) {
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// ---------------------------------------------------------------------------
// Window classes and windows (window.cpp)

struct WindowClass {
    std::string name;   // compared without regard to case
    WNDPROC proc = nullptr;
    UINT style = 0;
    HICON icon = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0;
    bool system = false;   // one of the layer's own controls
};

struct Window {
    HWND handle = 0;
    WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    HWND parent = 0;              // 0 for a top-level window
    HWND owner = 0;               // a top-level window's owner (its dialogs stay above it), 0 if none
    std::vector<HWND> children;   // creation order; also the Tab order
    DWORD style = 0;
    DWORD exstyle = 0;
    WORD id = 0;        // control id of a child
    std::string text;   // window text (Latin-1)
    RECT rect{};        // outer rectangle: screen coordinates for a top-level window,
                        // parent-client coordinates for a child
    RECT client{};      // client area, relative to the outer rectangle's top-left corner
    bool visible = false;
    bool enabled = true;
    bool destroying = false;

    // Painting: the part of the client area that needs a WM_PAINT, as one
    // rectangle in client coordinates (the union of what was invalidated).
    bool needs_paint = false;
    bool needs_erase = false;
    RECT invalid{};
    bool needs_ncpaint = false;   // top-level frame and caption

    HFONT font = 0;                     // WM_SETFONT of the layer's controls
    void* control = nullptr;            // a control's own state, owned by its window procedure
    void* host = nullptr;               // the backend's data for a top-level window
    std::unique_ptr<Surface> surface;   // top-level windows only
    RECT damage{};                      // the part of the surface drawn into since it was last presented
                                        // (surface coordinates; empty when none)
    bool presented = false;             // shown since it was last hidden: the host has a finished picture
    bool inactive_on_desktop = false;   // the desktop made another window its active one: drawn inactive
};

Window* window_from_handle(HWND hwnd);   // null for 0, a stale or unknown handle
Window* top_level_of(Window* w);
bool is_descendant(Window* ancestor, Window* w);
// Visible top-level windows, bottom first (WS_EX_TOPMOST ones above the rest).
std::vector<Window*> top_levels_in_z_order();
// The first of those for which test holds, or null; makes no list. test
// must only look.
Window* first_top_level(bool (*test)(Window*));
// The deepest visible, enabled window under a screen point (client or
// non-client area), 0 when none.
HWND window_at_screen_point(POINT pt);
// Client-area origin of a window in its top-level window's surface.
POINT client_origin_in_surface(Window* w);
// Client-area origin in screen coordinates.
POINT client_origin_on_screen(Window* w);
void raise_top_level(Window* w);

// ---------------------------------------------------------------------------
// The non-client area (nonclient.cpp): a Windows 3.x caption and the frames.

// The client rectangle that a top-level or child window of this style gets
// inside an outer rectangle of width x height.
RECT nonclient_client_rect(DWORD style, DWORD exstyle, int width, int height);
void nonclient_paint(Window* w);                         // draws frame and caption into the surface
int nonclient_hit_test(Window* w, POINT screen_point);   // HTCAPTION, HTCLIENT, HTBORDER...

// ---------------------------------------------------------------------------
// The message queue, focus, capture and the pointer (queue.cpp)

// Input as the backends report it; each becomes one or more queued messages
// routed to the focus window, the capture window or the window under the
// pointer. Keys are virtual keys, characters Latin-1 bytes (or, for one
// Latin-1 lacks, its code point, which every window refuses).
void input_key(UINT vk, bool down);
void input_char(WORD ch);
void input_mouse_move(POINT screen);
void input_mouse_button(POINT screen, bool down);
// The middle button: WM_MBUTTONDOWN and WM_MBUTTONUP to the window under
// the pointer (or the capture), which the press raises and activates as
// the left button's does; it never drags a caption.
void input_middle_button(POINT screen, bool down);
void input_close(HWND top_level);
// WM_LBUTTONDOWN, or WM_LBUTTONDBLCLK when this press makes a double click
// (double_click.cpp).
UINT left_press_message(HWND target, POINT screen);

bool post_to_queue(const MSG& msg);   // false when the queue is full
void send_set_focus_messages(HWND old_focus, HWND new_focus);
// Drops queued messages for a window that is being destroyed.
void forget_window(HWND hwnd);
WORD current_cursor();   // IDC_ARROW, IDC_WAIT, IDC_IBEAM

// ---------------------------------------------------------------------------
// Painting (paint.cpp): invalid regions, WM_PAINT generation and presenting.

// The next window that needs a WM_PAINT, parents before children, 0 if none.
HWND next_window_to_paint();
// Paints whatever is pending and hands every dirty surface to the backend.
void paint_and_present_all();
// Hands what was drawn into a top-level surface to the backend: the first
// time after the window is shown, once its picture is finished, as the
// window's show; after that as a present of the part drawn into.
void present_top_level(Window* top);
void invalidate_window(Window* w, const RECT* client_rect, bool erase);
// Notes that a part of a top-level window's surface (surface coordinates)
// was drawn into; it goes to the host with the next present.
void damage_surface(Window* top, const RECT& part);

// ---------------------------------------------------------------------------
// Between the core's own files (window.cpp, queue.cpp, paint.cpp,
// nonclient.cpp, start.cpp)

HWND create_desktop_window(POINT screen_size);   // window.cpp; once, at start
// Makes a top-level window the active one (its caption drawn active).
void activate_top_level(Window* w);
// The host's word that the desktop has made a top-level window its active
// one (it has the keyboard) or has made another one active: the caption
// shows active only while the layer and the desktop agree, so that nobody
// types at a window the keys do not reach yet (a compositor may hand the
// keyboard back to a box's owner only when the box has faded out).
void host_activation_changed(Window* w, bool active);
// True when a message is queued or a visible window needs painting.
bool input_waiting();
// The next window inside root (root included) that needs a WM_PAINT.
HWND next_window_to_paint_within(Window* root);
// Sends WM_NCPAINT to the top-level windows whose frame is out of date.
void paint_pending_frames();
// Hands every visible top-level surface drawn into since it was last
// presented to the backend.
void present_dirty_surfaces();
// Dragging a window by its caption: a press in the caption begins it, moves
// follow the pointer, the release ends it.
void nonclient_begin_drag(Window* top_level, POINT screen);
bool nonclient_dragging();
void nonclient_drag_to(POINT screen);
void nonclient_end_drag();

// ---------------------------------------------------------------------------
// GDI objects and device contexts (gdi.cpp)

enum class GdiKind { Brush, Pen, Font, Bitmap, Icon };

struct Font;   // the rasteriser's face (backend/font.cpp)

struct GdiObject {
    GdiKind kind = GdiKind::Brush;
    bool stock = false;         // never deleted
    COLORREF color = 0;         // brush and pen colour
    bool null_object = false;   // NULL_BRUSH, NULL_PEN
    int pen_width = 1;
    Font* font = nullptr;             // fonts
    Surface bitmap;                   // bitmaps and icons (icons: colour part)
    std::string resource_name;        // bitmaps loaded by name: the name asked for
    std::vector<std::uint8_t> mask;   // icons: 1 where the pixel is transparent
    // Icons loaded from a resource: the PNG images of its group (the
    // desktop's sizes of the icon), for a host's window icon; they point
    // into the module's resources.
    std::vector<std::span<const std::uint8_t>> png_images;
    int selected_into = 0;   // number of DCs it is selected into
};

GdiObject* gdi_object(HGDIOBJ handle);   // null for an unknown handle
HGDIOBJ gdi_add(std::unique_ptr<GdiObject> object);
HBITMAP create_bitmap(int width, int height);   // blank bitmap
HICON create_icon(Surface colour, std::vector<std::uint8_t> mask);

struct DeviceContext {
    HDC handle = 0;
    Surface* surface = nullptr;   // where drawing lands
    POINT origin{};               // logical (0,0) in the surface
    RECT clip{};                  // surface coordinates; drawing never leaves it
    HWND window = 0;              // 0 for a memory DC
    HBITMAP bitmap = 0;           // memory DCs: the selected bitmap
    HBRUSH brush = 0;
    HPEN pen = 0;
    HFONT font = 0;
    COLORREF text_color = RGB(0, 0, 0);
    COLORREF bk_color = RGB(255, 255, 255);
    int bk_mode = OPAQUE;
    POINT pen_pos{};
};

DeviceContext* dc_from_handle(HDC hdc);
// A DC's logical coordinates in its surface; its clip rectangle narrowed to
// a logical rectangle.
POINT to_surface(const DeviceContext& dc, int x, int y);
RECT to_surface(const DeviceContext& dc, const RECT& r);
RECT clip_within(const DeviceContext& dc, const RECT& r);
// A DC drawing into a window's client area (clip: the given client-relative
// rectangle, or the whole client area when null), with the window's font.
HDC dc_for_window(Window* w, const RECT* clip_in_client);
// A DC drawing anywhere in a top-level window's outer rectangle (for the
// non-client area).
HDC dc_for_window_frame(Window* w);
void release_dc(HDC hdc);

// Drawing helpers in surface coordinates, clipped to the clip rectangle
// (the text one in text_draw.cpp).
void fill_rect(Surface& s, const RECT& clip, RECT r, std::uint32_t pixel);
void draw_text(Surface& s, const RECT& clip, int x, int y, Font* font, const char* text, int len, COLORREF color);

// ---------------------------------------------------------------------------
// Text (backend/font.cpp, through FreeType and fontconfig)

Font* system_font();   // the bold proportional sans face, a line about 16 px high
int font_line_height(Font* font);
int font_ascent(Font* font);
int font_text_width(Font* font, const char* text, int len);
int font_average_char_width(Font* font);
// Draws Latin-1 text with its top-left corner at (x, y), blended over the
// surface, clipped.
void font_draw(Surface& s, const RECT& clip, int x, int y, Font* font, const char* text, int len, COLORREF color);

// ---------------------------------------------------------------------------
// System colours and stock pictures (gdi.cpp, icons.cpp)

COLORREF system_color(int index);
HICON system_icon(WORD id);   // IDI_EXCLAMATION, IDI_HAND; 0 for others

// ---------------------------------------------------------------------------
// Program resources (resource.cpp)

void set_module_resources(const MODULERESOURCES* resources);
// A resource of the module, found by id or through the name table: its id
// and its bytes (untrusted), nothing when there is none.
std::optional<std::pair<WORD, std::span<const std::uint8_t>>> module_resource(WORD type, LPCSTR name);
HBITMAP load_bitmap_resource(LPCSTR name);
HICON load_icon_resource(LPCSTR name);
// The program's class icon as a surface, for the host's window icon.
const GdiObject* icon_object(HICON icon);

// ---------------------------------------------------------------------------
// Accelerator tables (accelerator.cpp)

struct Accelerator {
    BYTE flags = 0;   // FVIRTKEY, FSHIFT, FCONTROL, FALT
    WORD key = 0;     // the virtual key
    WORD command = 0;
};
// The first entry giving this command in the tables the program loaded,
// for a screen reader to name the key; nothing when no entry gives it.
std::optional<Accelerator> accelerator_for_command(WORD command);
// The module's resources changed: the tables loaded from them are gone.
void forget_accelerator_tables();

// ---------------------------------------------------------------------------
// The layer's own controls (controls/*.cpp). Each registers its class.

void register_button_class();
void register_static_class();
void register_edit_class();
void register_listbox_class();

// The colours a control draws with, asked of its parent by WM_CTLCOLOR:
// fills in text colour and background mode of hdc and returns the brush.
HBRUSH control_color(Window* control, HDC hdc, WORD kind);

// Press, capture and release for every kind of button: a press captures the
// mouse; the button shows pressed while the pointer is over it; releasing
// over it is a click. Returns true when a message ended in a click.
struct PressTracker {
    bool tracking = false;   // the mouse is captured by this control
    bool pressed = false;    // shown pressed now
};
enum class PressEvent { None, PressedChanged, Clicked };
PressEvent press_tracker_mouse(PressTracker& t, HWND hwnd, UINT message, LPARAM lParam);
// Space on a focused button: key down shows pressed, key up clicks when the
// button is still pressed. Other keys and messages are ignored.
PressEvent press_tracker_key(PressTracker& t, UINT message, WPARAM wParam);
// Ends a press without a click (lost focus, cancelled mode), releasing the
// mouse if this control holds it.
PressEvent press_tracker_cancel(PressTracker& t, HWND hwnd);

// Registers one of the layer's own control classes, with the pointer shape
// IDC_ARROW or IDC_IBEAM and the class style (CS_DBLCLKS).
void register_control_class(LPCSTR name, WNDPROC proc, WORD cursor_id, UINT style = 0);
// Marks the class of a control's window as one of the layer's own; each
// control does it as its first window is created, since registration hands
// back no class to mark.
void mark_control_class(Window* w);

// A control's own state: made on WM_CREATE, freed on WM_NCDESTROY. Null for
// the messages before it exists and from WM_NCDESTROY on; the control hands
// those to DefWindowProc.
template <typename State>
State* control_state(Window* w, UINT message) {
    if (w == nullptr) return nullptr;
    if (message == WM_CREATE && w->control == nullptr) {
        mark_control_class(w);
        w->control = new State{};
    }
    auto* state = static_cast<State*>(w->control);
    if (message == WM_NCDESTROY) {
        delete state;
        w->control = nullptr;
        return nullptr;
    }
    return state;
}

// The font a control draws and measures with: its WM_SETFONT font, or the
// system font when it has none (or the handle is not a font).
Font* control_font(Window* control);

// ---------------------------------------------------------------------------
// The desktop's clipboard and primary selection (desktop.cpp), in Latin-1.
// Reading takes the text up to its first line break, at most max
// characters into out (no NUL); nothing when it holds a character Latin-1
// cannot store, or when its owner did not hand it over (Failed).
enum class Selection { Clipboard, Primary };
enum class ClipboardText { None, Whole, Longer, Unstorable, Failed };
ClipboardText read_clipboard_latin1(Selection which, char* out, int max, int& length);
void write_clipboard_latin1(const char* text, int length);

// ---------------------------------------------------------------------------
// Backends (backend/sdl.cpp for X11, backend/wayland/host.cpp,
// backend/headless.cpp)

// What a read of the desktop's clipboard gave.
enum class ClipboardRead { Text, Empty, Failed };

class Backend {
public:
    virtual ~Backend() = default;
    virtual bool start(std::string& error) = 0;
    virtual void stop() = 0;
    virtual POINT screen_size() = 0;

    // A top-level window's way to the screen. show: the window's first
    // finished picture is in its surface; the host puts the window on the
    // screen with that picture already in place. present: a part of a
    // shown window's picture (surface coordinates) was drawn afresh.
    // close: the window left the screen (hidden, or about to go); a later
    // show puts it back. The layer is never asked to draw again after an
    // expose: each host keeps the picture on the display's side.
    virtual void show(Window* w) = 0;
    virtual void present(Window* w, const RECT& damaged) = 0;
    virtual void close(Window* w) = 0;
    // What else a host keeps of a top-level window: made hidden with it;
    // moved or resized; its title and icon; raised; destroyed.
    virtual void window_created(Window* w) = 0;
    virtual void window_moved(Window* w) = 0;
    virtual void window_title_changed(Window* w) = 0;
    virtual void window_icon_changed(Window* w, const GdiObject* icon) = 0;
    virtual void window_raised(Window* w) = 0;
    virtual void window_destroyed(Window* w) = 0;
    // Turns host events into input_* calls without blocking.
    virtual void poll() = 0;
    // Blocks until the host has some input (then poll()s it). Never spins.
    virtual void wait() = 0;
    virtual void set_cursor(WORD idc) = 0;
    virtual void capture_changed(bool captured) = 0;
    // A function any thread may call to make a blocked wait() return soon;
    // null when the host has none.
    using Waker = void (*)();
    virtual Waker thread_waker() { return nullptr; }
    // The desktop's clipboard or primary selection as UTF-8: read copies
    // the start of its text into out (at most size-1 bytes and a NUL) and
    // gives the bytes copied, wiping any copy of its own, within a bounded
    // time (Failed when the owner did not hand it over by then); write
    // replaces the clipboard. The bell.
    virtual ClipboardRead read_clipboard(Selection which, char* out, std::size_t size, std::size_t& length) = 0;
    virtual void write_clipboard(const char* utf8) = 0;
    virtual void beep() = 0;
};

Backend* backend();   // the running one, null before Win16Start
std::unique_ptr<Backend> make_sdl_backend();
std::unique_ptr<Backend> make_wayland_backend();
std::unique_ptr<Backend> make_headless_backend();

// ---------------------------------------------------------------------------
// The accessibility bridge (a11y/*.cpp): the windows on the AT-SPI bus.

enum class A11yChange { Focus, Shown, Hidden, Destroyed, Activated, Selection, Text, ListCaret };
// Readies the bridge when a session bus is announced and the host can be
// woken from another thread. Never waits for the bus: without one nothing
// else changes.
void a11y_start(Backend::Waker wake);
// Answers what came in from the bus, on the program's thread; cheap when
// nothing did. Runs before and after every wait for input; the first time,
// once the first frame is on the screen, it starts the bridge's thread.
void a11y_service();
// At exit: what is queued for the bus is written, within half a second.
void a11y_finish();
// A change a screen reader hears of: the focus moved to hwnd (detail: the
// window that had it), a window was shown, hidden, destroyed or activated
// (detail: the window active before), a row of a list was selected or
// deselected (detail: the row, -1 for all), an edit field's text or caret
// changed (detail: the caret), a list's caret row moved (detail: the row
// it left).
void a11y_notify(A11yChange change, HWND hwnd, int detail = 0);

}   // namespace win16
