// A top-level window on the desktop: a wl_surface with the xdg_toplevel
// role. The layer draws the whole window, its Win3.x caption and frame
// included, so the compositor is asked to draw no decorations where it
// offers the choice. A window of fixed size (the same minimum and maximum)
// floats on tiling compositors. A box is the child of its owner's window
// (set_parent): the compositor keeps it above its owner and gives the
// keyboard back to the owner when it goes.
//
// Left out: the window's icon (stable xdg-shell has none: the desktop finds
// it through the application id, the desktop entry's name), resizing by the
// compositor (its suggested sizes are ignored), maximized and fullscreen.
#pragma once

#include <wayland-client.h>

#include <cstdint>

struct xdg_surface;
struct xdg_toplevel;
struct zxdg_toplevel_decoration_v1;

namespace win16::wayland {

struct Toplevel {
    wl_surface* surface = nullptr;
    xdg_surface* xdg = nullptr;
    xdg_toplevel* role = nullptr;
    zxdg_toplevel_decoration_v1* decoration = nullptr;
    bool configured = false;   // the first configure has come and is acknowledged
    int width = 0;             // the fixed size asked for, in surface units
    int height = 0;
    void (*configured_first)(void* owner) = nullptr;
    void (*close_asked)(void* owner) = nullptr;
    void (*activation_changed)(void* owner, bool active) = nullptr;
    bool activated = false;   // the compositor's word: the desktop's active window
    void* owner = nullptr;
};

// Makes the window (hidden until its first buffer) and commits its first
// state; parent is the owner's, or null. The surface's user data is owner.
void open_toplevel(Toplevel& t, const char* title_utf8, xdg_toplevel* parent, int width, int height);
void close_toplevel(Toplevel& t);
void set_toplevel_title(Toplevel& t, const char* title_utf8);
// A new fixed size, in surface units, taken with the next commit.
void set_toplevel_size(Toplevel& t, int width, int height);
// The user pressed the caption: the compositor moves the window.
void begin_move(Toplevel& t, std::uint32_t serial);

}   // namespace win16::wayland
