// A record of the calls that reached the client library, for tests. It is
// in-process only and off until turned on. Passwords are never recorded:
// only whether each was empty.
#pragma once

#include <string>
#include <vector>

#include "nwcalls.h"

namespace nwcalls {

struct TraceEntry {
    std::string operation;             // "NWSCANOBJECT", ... as the library exports it
    NWCONN_HANDLE handle = 0;          // the handle passed in, or for NWGETCONNECTIONHANDLE the one found
    std::string name;                  // the object name, scan pattern or server name passed in
    std::string found;                 // NWSCANOBJECT: the object's name when one was found
    NWOBJ_TYPE type = 0;               // the object type passed in
    NWCCODE code = 0;                  // the completion code returned
    bool old_password_empty = false;   // NWCHANGEOBJECTPASSWORD only
    bool new_password_empty = false;
};

// Turns recording on (clearing what was recorded) or off.
void trace_enable(bool on);

// What was recorded since recording was turned on, in call order.
std::vector<TraceEntry> trace_entries();

// The entries of one operation only.
std::vector<TraceEntry> trace_entries(const std::string& operation);

void trace_clear();

}   // namespace nwcalls
