// Reading the X desktop's clipboard and primary selection through the
// host's own X connection, within a bounded time: an owner that takes the
// request and never answers costs only the paste, and nothing is taken
// from it; a large selection, handed over in pieces (INCR), is read to its
// end, keeping only its start, so that its owner is never left halfway.
// UTF-8 text is asked for, else Latin-1 (STRING).
// Left out: the X10 cut buffers, for a selection nobody owns.
// Xlib is kept apart here: its names would clash with the layer's own.
#pragma once

#include <cstddef>

struct _XDisplay;   // Xlib's Display

namespace win16 {

enum class SelectionRead { Text, Empty, Failed };

// The selection (CLIPBOARD, or PRIMARY) as UTF-8: its first bytes, at most
// size-1 and a NUL, into out, and how many in length. Empty: nobody owns
// it, or its owner has no text; Failed: the owner did not hand it over in
// time. Xlib's copies of the text are wiped.
SelectionRead x11_read_selection(_XDisplay* display, bool primary, char* out, std::size_t size,
                                 std::size_t& length);

// The window that owns the selection now, 0 for none.
unsigned long x11_selection_owner(_XDisplay* display, bool primary);

}   // namespace win16
