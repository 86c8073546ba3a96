// The event loop and its command dispatch.
#include "app/event_loop.h"

#include "app/startup.h"
#include "app/state.h"
#include "netware/password_change.h"
#include "ui/alert_box.h"
#include "ui/button_faces.h"

namespace {

constexpr const char* kHelpText =
    "Type your present password in Old Password,|"
    "then the new password in New Password|"
    "and once more in Retype Password.||"
    "Pick the servers to change in the list: all are|"
    "selected at first, and a click toggles one.|"
    "From the keyboard, Alt+S goes to the list, Up|"
    "and Down (Home, End) move between the servers,|"
    "Space toggles one and Tab leaves the list.|"
    "Then press Change, or Enter in Retype Password.||"
    "One report then gives a line for each server.|"
    "OK ends the program; Try Again goes back to the|"
    "window so that you can correct and try once more.|"
    "Try Again unselects the servers already changed,|"
    "so that the next Change goes only to the others.||"
    "F1 shows this help wherever you are in the window.";

HWND LastFocus = 0;

// The command the current event produced, if any.
bool s_taking_commands = false;
bool s_has_command = false;
WORD s_command = 0;

// Enter runs a change only from the Change button or the retype field;
// anywhere else it does nothing.
void on_enter() {
    HWND focus = GetFocus();
    if (focus != ChangeButton && focus != RetypePasswordEdit) return;
    SetFocus(ChangeButton);
    ShowChangePressed();
    if (ChangePassword() == 1) Shutdown();
    ShowChangeReleased();
}

// Help, from F1 or the button. The focus goes back where it was, so that
// F1 leaves the user in their place; after a click on the button, which
// took the focus, the focus check puts it into Old Password.
void show_help() {
    HWND focus = GetFocus();
    AlertBox(kIconNone, kHelpText, 1, "OK");
    if (IsWindow(focus) && focus != GetDlgItem(MainWindow, kHelpButtonId)) SetFocus(focus);
}

void dispatch(WORD id) {
    switch (id) {
        case IDOK:
            on_enter();
            break;
        case kChangeButtonId:
            if (ChangePassword() == 1) Shutdown();
            break;
        case kDoneButtonId:
        case IDCANCEL:
            Shutdown();
            break;
        case kHelpButtonId:
            show_help();
            break;
        case kServerListId:
            // Alt+S. The list's own notifications carry its id too, but
            // they come only while it has the focus, which this keeps.
            SetFocus(ServerList);
            break;
        default:
            break;
    }
}

// Makes the faces follow the focus; idle passes draw nothing.
void focus_check() {
    HWND focus = GetFocus();
    if (focus == 0) {
        SetFocus(OldPasswordEdit);
        focus = GetFocus();
    }
    if (focus == LastFocus) return;
    LastFocus = focus;
    UpdateFacesForFocus(focus);
}

}   // namespace

void NoteCommand(WORD id) {
    if (!s_taking_commands || s_has_command) return;
    s_has_command = true;
    s_command = id;
}

void EventLoop() {
    SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW)));
    // F1 and Alt+S, looked at before the dialog keys wherever the focus is.
    HACCEL accelerators = LoadAccelerators(GetModuleInstance(), MAKEINTRESOURCE(kAcceleratorTableId));
    LastFocus = 0;
    focus_check();
    for (;;) {
        // Waiting rather than polling keeps an idle program off the CPU;
        // the focus check still follows every event.
        WaitMessage();
        MSG msg;
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            s_taking_commands = true;
            s_has_command = false;
            if (!TranslateAccelerator(MainWindow, accelerators, &msg) && !IsDialogMessage(MainWindow, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            s_taking_commands = false;
            if (s_has_command) dispatch(s_command);
        }
        focus_check();
    }
}
