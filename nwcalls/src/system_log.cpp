// One line to the system log, leaving no connection to it open.
#include "system_log.h"

#include <syslog.h>

namespace nwcalls {

void log_to_system(const std::string& line) {
    ::openlog("kelvora-lite", LOG_PID, LOG_USER);
    ::syslog(LOG_ERR, "%s", line.c_str());
    ::closelog();
}

}   // namespace nwcalls
