// The file store under a network description: the file held through its
// folder, read and replaced atomically, and the lock that keeps two running
// programs from losing each other's change.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace nwcalls {

// Largest description the library reads.
inline constexpr std::size_t kMaxDescriptionBytes = 1 << 20;

// What fstat says of an opened file, enough to tell whether the file now in
// place is the one read last: device, inode, size and the modification time
// to the nanosecond.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};

    static FileIdentity of(const struct stat& st);
    bool operator==(const FileIdentity& other) const;
};

// Whose file it may be: anyone's (a description the user named) or the
// user's alone, writable by nobody else (the demo copy).
enum class Ownership { Anyone, UserAlone };

enum class ReadOutcome { Failed, Unchanged, Read };

// A description file held through its folder: the folder is opened once,
// and every later open, lock, temporary file and rename goes through its
// descriptor and never follows a link, so nothing swapped into the path
// afterwards is ever read or written. Temporary files are named
// "<name>.new-XXXXXX".
class DescriptionFile {
public:
    // Opens the folder of path for the file at path.
    static std::shared_ptr<DescriptionFile> open(const std::string& path, Ownership owner, std::string& error);

    // Takes over folder, an open descriptor of the file's folder.
    DescriptionFile(int folder, std::string name, std::string path, Ownership owner);
    ~DescriptionFile();
    DescriptionFile(const DescriptionFile&) = delete;
    DescriptionFile& operator=(const DescriptionFile&) = delete;

    const std::string& path() const { return m_path; }

    // Opens the file, checks what was opened (a regular file; for the
    // user's alone also owner and mode) and reads it whole through that
    // descriptor (at most kMaxDescriptionBytes). When last is given and the
    // file is still the one it identifies, nothing is read. On failure error
    // names the file and the system's reason.
    ReadOutcome read(const FileIdentity* last, std::string& text, FileIdentity& identity,
                     std::string& error) const;

    // Replaces the file with text: written to a temporary file beside it
    // with mode 0600, flushed to disk, renamed over it, and the folder
    // flushed. On failure the old file is left whole and the temporary file
    // removed. identity is the new file's.
    bool replace(std::string_view text, FileIdentity& identity, std::string& error) const;

    // Writes the file in the same way, under its lock, but only where none
    // is: a file that is there already (another program made it first) is
    // kept and counts as done.
    bool create_once(std::string_view text, std::string& error) const;

    // Removes the temporary files of earlier stores that were killed before
    // their rename. Called under the lock, when no store of another program
    // can be writing one.
    void remove_leftovers() const;

    int folder() const { return m_folder; }
    const std::string& name() const { return m_name; }

private:
    bool place(std::string_view text, bool replace_existing, FileIdentity& identity, std::string& error) const;

    int m_folder = -1;
    std::string m_name;
    std::string m_path;
    Ownership m_owner;
};

// An exclusive flock on "<name>.lock" beside the file, held for the
// object's lifetime.
class FileLock {
public:
    // Tries for at most wait; held() tells whether it was had, error() why not.
    FileLock(const DescriptionFile& file, std::chrono::milliseconds wait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return m_fd >= 0; }
    const std::string& error() const { return m_error; }

private:
    int m_fd = -1;
    std::string m_error;
};

// How long a change waits for the lock of its description.
std::chrono::milliseconds lock_wait();
void set_lock_wait(std::chrono::milliseconds wait);

}   // namespace nwcalls
