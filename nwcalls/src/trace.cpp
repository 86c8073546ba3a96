// The call trace: a list of entries, kept while recording is on.
#include "trace.h"

#include <utility>

namespace nwcalls {
namespace {

struct Trace {
    bool on = false;
    std::vector<TraceEntry> entries;
};

// Built on first use, so recording works even from another file's static initialiser.
Trace& the_trace() {
    static Trace trace;
    return trace;
}

}   // namespace

// Clears on switching off as well as on, so fetch the entries before turning recording off.
void trace_enable(bool on) {
    the_trace().on = on;
    the_trace().entries.clear();
}

std::vector<TraceEntry> trace_entries() {
    return the_trace().entries;
}

std::vector<TraceEntry> trace_entries(const std::string& operation) {
    std::vector<TraceEntry> some;
    for (const TraceEntry& e : the_trace().entries) {
        if (e.operation == operation) some.push_back(e);
    }
    return some;
}

void trace_clear() {
    the_trace().entries.clear();
}

bool trace_enabled() {
    return the_trace().on;
}

// Entries offered while recording is off are dropped; trace_enabled() lets a caller avoid building
// them.
void trace_record(TraceEntry entry) {
    if (the_trace().on) the_trace().entries.push_back(std::move(entry));
}

}   // namespace nwcalls
