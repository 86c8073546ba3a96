// The keyboard, through xkbcommon with the keymap the compositor sends (a
// keymap replaced while the program runs, as virtual keyboards do, is taken
// as it comes): keys become the layer's virtual keys, their text its
// characters, with compose for dead keys and the compositor's key repeat.
// Shift, Ctrl and Alt reach the layer from the modifier state, so that a
// keyboard that only sets modifiers (an on-screen one) is heard too.
//
// Left out: Alt Gr as a modifier of its own.
#pragma once

#include <wayland-client.h>

namespace win16::wayland {

// Listens to the seat's keyboard; stop lets it go.
void keyboard_start(wl_seat* seat);
void keyboard_stop();
// A descriptor to poll beside the display's, readable when a held key
// repeats; keyboard_repeat() then sends the repeats due.
int keyboard_repeat_fd();
void keyboard_repeat();

}   // namespace win16::wayland
