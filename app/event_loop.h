// The event loop: takes one event at a time, lets the main window's
// accelerators (F1, Alt+S), the dialog keyboard handling and the windows
// have it, acts on the command it produced, and makes the button faces
// follow the keyboard focus.
#pragma once

#include <win16.h>

// Runs until a command ends the program through Shutdown. Never returns.
[[noreturn]] void EventLoop();

// Called by the main window for every WM_COMMAND it receives. The loop acts
// on the command only if it came from the event the loop is processing;
// commands that arrive while a command runs are lost.
void NoteCommand(WORD id);
