// Start-up and the shutdown sequence every end of the program goes through.
#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <nwcalls.h>
#include <win16_host.h>

#include "app/event_loop.h"
#include "app/main_window.h"
#include "app/state.h"
#include "ui/alert_box.h"
#include "ui/button_faces.h"

void Start() {
    ResetProgramState();
    SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_WAIT)));

    if (NWCALLSINIT(nullptr, nullptr) != 0) {
        SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW)));
        AlertBox(kIconExclamation, "Cannot Initialize Network", 1, "OK");
        Shutdown();
    }

    BuildMainWindow();
    EventLoop();
}

void Shutdown() {
    // No call goes to the network on the way out: every attachment and
    // login stays as it was.
    if (MainWindow != 0 && IsWindow(MainWindow)) DestroyWindow(MainWindow);
    MainWindow = 0;
    ReleaseButtonFaces();
    std::exit(0);
}

void FatalError(int number, const char* detail) {
    std::string message = "Kelvora LITE: fatal error " + std::to_string(number) + ": " + detail;
    if (Win16IsStarted()) {
        SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW)));
        AlertBox(kIconStop, message.c_str(), 1, "OK");
    } else {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
    std::exit(number);
}
