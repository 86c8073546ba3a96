// The system log, for the reason of a failed start: a program started from
// a menu has no standard error anyone reads.
#pragma once

#include <string>

namespace nwcalls {

// Writes one line to syslog(3) under the ident "kelvora-lite" (user
// facility, error level, with the process id). Callers pass texts that hold
// no password or hash. For tests, NWCALLS_SYSTEM_LOG=off writes nothing.
void log_to_system(const std::string& line);

}   // namespace nwcalls
