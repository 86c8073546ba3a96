// One line to the system log, leaving no connection to it open.
#include "system_log.h"

#include <syslog.h>

#include <cstdlib>
#include <cstring>

namespace nwcalls {

void log_to_system(const std::string& line) {
    // The test suites' failed starts stay out of the machine's log.
    const char* setting = std::getenv("NWCALLS_SYSTEM_LOG");
    if (setting != nullptr && std::strcmp(setting, "off") == 0) return;
    ::openlog("kelvora-lite", LOG_PID, LOG_USER);
    ::syslog(LOG_ERR, "%s", line.c_str());
    ::closelog();
}

}   // namespace nwcalls
