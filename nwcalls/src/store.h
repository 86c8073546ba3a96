// The file store under a network description: reading it, replacing it
// atomically, and the lock that keeps two running programs from losing each
// other's change.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace nwcalls {

// Largest description the library reads.
inline constexpr std::size_t kMaxDescriptionBytes = 1 << 20;

// Reads the whole file (at most kMaxDescriptionBytes). On failure returns
// false with error naming the file.
bool read_text_file(const std::string& path, std::string& text, std::string& error);

// Replaces the file at path with text: written to a temporary file in the
// same directory with mode 0600, flushed to disk, renamed over path, and the
// directory flushed. On failure the old file is left whole.
bool replace_file(const std::string& path, std::string_view text, std::string& error);

// Writes a new file in the same way, but only where none is: a file that is
// there already (another program made it first) is kept and counts as done.
bool create_file_once(const std::string& path, std::string_view text, std::string& error);

// An exclusive flock on "<path>.lock", held for the object's lifetime.
class FileLock {
public:
    // Tries for at most wait; held() tells whether it was had.
    FileLock(const std::string& path, std::chrono::milliseconds wait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// How long a change waits for the lock of its description.
std::chrono::milliseconds lock_wait();
void set_lock_wait(std::chrono::milliseconds wait);

}   // namespace nwcalls
