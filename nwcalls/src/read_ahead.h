// Reading the description ahead. As the library is loaded, before the
// program's main runs, a large description is read and checked on a thread
// of its own while the program opens its display; the requester's start
// then takes that reading when the file in place is still the one read, and
// reads the file itself otherwise. Nothing is reported from the thread: a
// reading that fails is dropped, and the start's own reading reports why.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>

#include "description.h"
#include "store.h"

namespace nwcalls {

// Smaller descriptions are read when the requester starts: for them a
// thread costs more than it saves. Once a process has a second thread,
// glibc locks every stdio call, and on X the display's opening then reads
// the locale's Compose file (half a megabyte, a character at a time) some
// 7 ms slower; measured on X, the reading ahead only wins that back from
// about 130 KiB (some seven hundred servers) up.
inline constexpr off_t kReadAheadBytes = 128 * 1024;

// How long a start waits for the reading ahead before it reads the file
// itself.
inline constexpr std::chrono::milliseconds kReadAheadWait{2000};

struct ReadAhead {
    std::string text;          // the file's contents
    FileIdentity identity;     // the file that was read
    Description description;   // what read_description made of text
};

// The reading made ahead of the file at path (the path a start's search
// gives), when there was one in this process and it succeeded; null
// otherwise. Only the first call of a process can get it: later starts,
// and a first one for another path, read for themselves.
std::unique_ptr<ReadAhead> take_read_ahead(const std::string& path);

}   // namespace nwcalls
