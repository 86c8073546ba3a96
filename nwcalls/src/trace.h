// Recording into the call trace from inside the library.
#pragma once

#include "nwcalls_trace.h"

namespace nwcalls {

bool trace_enabled();
void trace_record(TraceEntry entry);

}   // namespace nwcalls
