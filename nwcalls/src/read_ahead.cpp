// The reading ahead's thread, started while the library is loaded.
#include "read_ahead.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include "description_search.h"

namespace nwcalls {
namespace {

// One reading ahead: the file, and what came of it once done.
struct Pending {
    std::string path;    // as the search at load found it
    pid_t process = 0;   // the process that started it: a forked child never waits for it
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;                   // the thread has finished (or never ran)
    bool taken = false;                  // a start has asked for it
    std::unique_ptr<ReadAhead> result;   // null when the reading failed
};

// Made once at load and never freed: the thread may outlive every caller.
Pending* g_pending = nullptr;

void* read_in_background(void* argument) {
    auto* pending = static_cast<Pending*>(argument);
    auto ahead = std::make_unique<ReadAhead>();
    std::string error;
    std::shared_ptr<DescriptionFile> file = DescriptionFile::open(pending->path, Ownership::Anyone, error);
    const bool read = file != nullptr &&
                      file->read(nullptr, ahead->text, ahead->identity, error) == ReadOutcome::Read &&
                      read_description(ahead->text, pending->path, ahead->description, error);
    file.reset();
    std::lock_guard<std::mutex> guard(pending->lock);
    if (read) pending->result = std::move(ahead);
    pending->done = true;
    pending->finished.notify_all();
    return nullptr;
}

bool worth_reading_ahead(const DescriptionPlace& place) {
    struct stat st {};
    return !place.path.empty() && ::stat(place.path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_size >= kReadAheadBytes;
}

// The search runs here, on the loading thread, so that the reading thread
// never reads the environment while the program may be setting it. The
// thread starts with every signal blocked: they are for the program's own
// threads.
bool start_reading_ahead() {
    std::string error;
    DescriptionPlace place = description_place(error);
    if (!worth_reading_ahead(place)) return false;
    g_pending = new Pending;
    g_pending->path = place.path;
    g_pending->process = ::getpid();
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, read_in_background, g_pending) == 0)
        pthread_detach(thread);
    else
        g_pending->done = true;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return true;
}

[[maybe_unused]] const bool g_reading_ahead = start_reading_ahead();

}   // namespace

std::unique_ptr<ReadAhead> take_read_ahead(const std::string& path) {
    Pending* pending = g_pending;
    if (pending == nullptr || pending->process != ::getpid()) return nullptr;
    std::unique_lock<std::mutex> guard(pending->lock);
    if (pending->taken) return nullptr;
    pending->taken = true;
    if (pending->path != path) return nullptr;
    if (!pending->finished.wait_for(guard, kReadAheadWait, [pending] { return pending->done; })) return nullptr;
    return std::move(pending->result);
}

}   // namespace nwcalls
