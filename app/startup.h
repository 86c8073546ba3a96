// The program's one way in and one way out.
#pragma once

// Start-up: the server table, the wait pointer, the client library, the main
// window, then the event loop. Never returns.
[[noreturn]] void Start();

// Closes the main window, releases the button pictures and ends the process
// with status 0. Safe at any moment, before any window or picture exists.
[[noreturn]] void Shutdown();

// Fatal errors: the window cannot be created, the window system cannot start.
enum FatalErrorNumber {
    kFatalNoWindowSystem = 1,
    kFatalNoMainWindow = 2,
};

// Shows a stop box with the error number when the window system is up,
// writes the message to standard error otherwise, and ends the process with
// the error number as its status.
[[noreturn]] void FatalError(int number, const char* detail);
