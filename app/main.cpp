// The executable: answers the command line's options, or starts the
// windowing layer on the display, hands it the embedded resources and runs
// the program.
#include <string>

#include <win16_host.h>

#include "app/command_line.h"
#include "app/startup.h"
#include "resources.h"

int main(int argc, char** argv) {
    if (const int status = AnswerCommandLine(argc, argv); status >= 0) return status;
    if (!Win16Start(Win16Host::Sdl)) {
        std::string detail = std::string("cannot open the display: ") + Win16StartError();
        FatalError(kFatalNoWindowSystem, detail.c_str());
    }
    Win16SetModuleResources(&ProgramResources());
    Start();
}
