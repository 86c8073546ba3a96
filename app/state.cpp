// Storage for the program-wide state declared in state.h.
#include "app/state.h"

// Defines the globals that the rest of the program shares; a handle of 0 means not created yet.
std::array<ServerEntry, kServerCount> ServerTable;
std::string UserName;

HWND MainWindow = 0;
HWND ServerList = 0;
HWND ChangeButton = 0;
HWND DoneButton = 0;
HWND OldPasswordEdit = 0;
HWND NewPasswordEdit = 0;
HWND RetypePasswordEdit = 0;
HWND UserNameLabel = 0;

short ScreenWidth = 0;
short ScreenHeight = 0;

std::array<HBITMAP, kPictureCount> Pictures{};

// Only forgets handles and destroys nothing, so it belongs before any window or picture exists, as
// in Start.
void ResetProgramState() {
    ServerTable = {};
    UserName.clear();
    MainWindow = ServerList = ChangeButton = DoneButton = 0;
    OldPasswordEdit = NewPasswordEdit = RetypePasswordEdit = UserNameLabel = 0;
    ScreenWidth = ScreenHeight = 0;
    Pictures = {};
}
