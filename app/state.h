// The program-wide state: the main window and the controls it keeps, the
// server table, the user's name and the button pictures. It lives for the
// whole run and starts empty; the windowing layer never sees it.
#pragma once

#include <array>
#include <string>

#include <win16.h>

// One file server returned by the bindery scan of the home connection.
struct ServerEntry {
    std::string name;          // the bindery object name as the library returned it; empty if the scan failed
    WORD attached = 0;         // 1 when the workstation was attached at start-up (it then has a row)
    int row = -1;              // its row in ServerList, for an attached entry
    std::string result_line;   // outcome of the last password change on this server
};

inline constexpr int kServerCount = 8;
extern std::array<ServerEntry, kServerCount> ServerTable;   // entries 1 to 8 are [0] to [7]

extern std::string UserName;   // login name on connection handle 1, trimmed

// The main window and the controls kept for the whole run (0 when missing).
extern HWND MainWindow;
extern HWND ServerList;
extern HWND ChangeButton;
extern HWND DoneButton;
extern HWND OldPasswordEdit;
extern HWND NewPasswordEdit;
extern HWND RetypePasswordEdit;
extern HWND UserNameLabel;

// Screen size, read once when the window is built.
extern short ScreenWidth;
extern short ScreenHeight;

// The eight button pictures, in the order they are loaded and released.
enum Picture { kChg, kChg1, kDon, kDon1, kChg2, kDon2, kHlp, kHlp1, kPictureCount };
extern std::array<HBITMAP, kPictureCount> Pictures;

// Control ids of the main window.
inline constexpr WORD kChangeButtonId = 200;
inline constexpr WORD kDoneButtonId = 201;
inline constexpr WORD kHelpButtonId = 202;
inline constexpr WORD kOldPasswordEditId = 101;
inline constexpr WORD kNewPasswordEditId = 102;
inline constexpr WORD kRetypePasswordEditId = 103;
inline constexpr WORD kUserNameLabelId = 601;
inline constexpr WORD kServerListId = 602;

// The main window's accelerator table among the program's resources.
inline constexpr WORD kAcceleratorTableId = 1;

// Resets everything to its start-of-run value.
void ResetProgramState();
