// The executable: starts the windowing layer on the display, hands it the
// embedded resources and runs the program.
#include <string>

#include <win16_host.h>

#include "app/startup.h"
#include "resources.h"

int main() {
    if (!Win16Start(Win16Host::Sdl)) {
        std::string detail = std::string("cannot open the display: ") + Win16StartError();
        FatalError(kFatalNoWindowSystem, detail.c_str());
    }
    Win16SetModuleResources(&ProgramResources());
    Start();
}
