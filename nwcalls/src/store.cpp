// File handling with POSIX calls relative to the description's folder:
// every error is reported with the system's reason, none thrown.
#include "store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace nwcalls {
namespace {

// How long a FileLock may try, 3 s unless set_lock_wait() changes it. create_once() asks for it on
// each call, so a new value holds from the next lock on.
std::chrono::milliseconds g_lock_wait{3000};

// place() builds temporary names from these two constants and is_temporary_of() recognises them by
// the same, so files left under an older pattern would stay behind. For "network.toml" a temporary
// name has 12 + 5 + 6 = 23 bytes.
constexpr std::string_view kTemporaryMark = ".new-";
constexpr std::size_t kTemporarySuffix = 6;

// The default argument takes errno at the moment of the call, so call this before anything else
// that may change errno, or pass a saved value as FileLock does.
std::string reason(const std::string& path, std::string_view what, int error_number = errno) {
    return path + ": " + std::string(what) + ": " + std::strerror(error_number);
}

// write() may take fewer bytes than offered, so the loop drops what was taken and offers the rest;
// an interrupted call is simply repeated.
bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // A return of 0 sets no errno, so one is supplied for the caller's message.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool read_all(int fd, std::string& text) {
    text.clear();
    char chunk[8192];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        text.append(chunk, static_cast<std::size_t>(n));
        // Checked after each chunk, so a file that grows while it is read is stopped too. Exactly
        // 1048576 bytes pass, one more fails with EFBIG, which read() turns into its own message;
        // text then holds a partial file.
        if (text.size() > kMaxDescriptionBytes) {
            errno = EFBIG;
            return false;
        }
    }
}

// Six random characters for a temporary name.
std::string random_suffix() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[kTemporarySuffix] = {};
    // The name only has to be unlikely to be taken: place() creates it with O_EXCL and draws again
    // on a clash, so a clock-seeded fallback will do.
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        auto seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(seed = seed * 1103515245u + 12345u);
    }
    std::string suffix;
    // sizeof counts the closing NUL, hence the - 1: the modulus is 62, and a byte of 200 picks
    // index 14, the letter 'o'.
    for (unsigned char b : bytes)
        suffix += kLetters[b % (sizeof kLetters - 1)];
    return suffix;
}

// The length must fit exactly, which keeps "<name>.lock" and the file itself out. The last six
// bytes are not examined, so anything of that shape counts as a leftover and is deleted.
bool is_temporary_of(std::string_view entry, std::string_view name) {
    return entry.size() == name.size() + kTemporaryMark.size() + kTemporarySuffix && entry.starts_with(name) &&
           entry.substr(name.size()).starts_with(kTemporaryMark);
}

// Only write permission for others matters: modes 0600 and 0644 pass, 0664 does not.
bool owned_by_user_alone(const struct stat& st) {
    return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}   // namespace

FileIdentity FileIdentity::of(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

// A default-constructed identity has size -1, which no opened regular file has, so it never equals
// a real one.
bool FileIdentity::operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

std::shared_ptr<DescriptionFile> DescriptionFile::open(const std::string& path, Ownership owner,
                                                       std::string& error) {
    // "a.toml" gives the folder ".", "/a.toml" gives "/" (the cut would otherwise be empty) and
    // "/x/a.toml" gives "/x". Only the folder is opened here, so a missing file first shows in
    // read().
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = reason(path, "cannot open its folder");
        return nullptr;
    }
    return std::make_shared<DescriptionFile>(fd, name, path, owner);
}

DescriptionFile::DescriptionFile(int folder, std::string name, std::string path, Ownership owner)
    : m_folder(folder), m_name(std::move(name)), m_path(std::move(path)), m_owner(owner) {}

DescriptionFile::~DescriptionFile() {
    if (m_folder >= 0) ::close(m_folder);
}

ReadOutcome DescriptionFile::read(const FileIdentity* last, std::string& text, FileIdentity& identity,
                                  std::string& error) const {
    // Not blocking: a FIFO or a device in the description's place must not
    // hang the start.
    int fd = ::openat(m_folder, m_name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        error = errno == ELOOP ? m_path + ": a symbolic link, which is not followed here"
                               : reason(m_path, "cannot open");
        return ReadOutcome::Failed;
    }
    // The checks run on the open descriptor, so they hold for the very file that is read. Owner
    // and mode come before the comparison with last because an identity does not include them: a
    // file made writable for others is refused even if its content is unchanged.
    struct stat st {};
    ReadOutcome outcome = ReadOutcome::Failed;
    if (::fstat(fd, &st) != 0) {
        error = reason(m_path, "cannot examine");
    } else if (!S_ISREG(st.st_mode)) {
        error = m_path + ": not a regular file";
    } else if (m_owner == Ownership::UserAlone && !owned_by_user_alone(st)) {
        error = m_path +
                ": not a file of this user's alone (it must be owned by the user and writable by nobody else)";
    } else if (last != nullptr && FileIdentity::of(st) == *last) {
        outcome = ReadOutcome::Unchanged;
    } else if (!read_all(fd, text)) {
        error = errno == EFBIG ? m_path + ": larger than " + std::to_string(kMaxDescriptionBytes) + " bytes"
                               : reason(m_path, "cannot read");
    } else {
        outcome = ReadOutcome::Read;
    }
    // Set only after the comparison, so last may point to the same object. The values were taken
    // before reading, so a change that lands during the read makes the next comparison differ.
    identity = FileIdentity::of(st);
    ::close(fd);
    return outcome;
}

// Writes text beside the file (mode 0600, flushed) and puts it in place:
// renamed over the file, or linked to its name only if there is none yet.
bool DescriptionFile::place(std::string_view text, bool replace_existing, FileIdentity& identity,
                            std::string& error) const {
    std::string temp;
    int fd = -1;
    // Only a name already taken is worth another draw; any other error would come back each time.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = m_name + std::string(kTemporaryMark) + random_suffix();
        fd = ::openat(m_folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    // Relies on m_path ending in m_name: what is left after cutting it is the folder part for
    // messages.
    std::string temp_path = m_path.substr(0, m_path.size() - m_name.size()) + temp;
    if (fd < 0) {
        error = reason(temp_path, "cannot create");
        return false;
    }
    struct stat st {};
    // fchmod is needed because the umask may have taken bits from the 0600 given to openat. The
    // flush comes before the rename, so that a crash cannot leave the name on unwritten data, and
    // fstat comes last to see the final size and time.
    bool ok = ::fchmod(fd, 0600) == 0 && write_all(fd, text) && ::fsync(fd) == 0 && ::fstat(fd, &st) == 0;
    if (!ok) error = reason(temp_path, "cannot write");
    // close can still report a failed write; an earlier error keeps its message.
    if (::close(fd) != 0 && ok) {
        error = reason(temp_path, "cannot write");
        ok = false;
    }
    if (ok && replace_existing && ::renameat(m_folder, temp.c_str(), m_folder, m_name.c_str()) != 0) {
        error = reason(m_path, "cannot replace");
        ok = false;
    }
    // linkat fails with EEXIST where a rename would overwrite. That case counts as done, but st
    // then describes the discarded temporary file, which is why create_once() ignores the
    // identity.
    if (ok && !replace_existing && ::linkat(m_folder, temp.c_str(), m_folder, m_name.c_str(), 0) != 0 &&
        errno != EEXIST) {
        error = reason(m_path, "cannot create");
        ok = false;
    }
    // After a link the data has two names and only the temporary one goes; after a rename there is
    // none left to remove.
    if (!ok || !replace_existing) ::unlinkat(m_folder, temp.c_str(), 0);
    if (!ok) return false;
    identity = FileIdentity::of(st);
    // The new file is in place by now; a folder that cannot be flushed only
    // delays its durability, so the change stands.
    ::fsync(m_folder);
    return true;
}

// Takes no lock itself: a caller whose text builds on what it read must hold a FileLock over both
// steps, or a change stored in between is lost.
bool DescriptionFile::replace(std::string_view text, FileIdentity& identity, std::string& error) const {
    return place(text, true, identity, error);
}

// The lock comes first, since remove_leftovers() would otherwise delete the temporary file another
// program is still writing. A caller must not already hold a FileLock on this file: the second
// would wait out its time and fail.
bool DescriptionFile::create_once(std::string_view text, std::string& error) const {
    FileLock lock(*this, lock_wait());
    if (!lock.held()) {
        error = lock.error();
        return false;
    }
    remove_leftovers();
    FileIdentity ignored;
    return place(text, false, ignored, error);
}

void DescriptionFile::remove_leftovers() const {
    // A descriptor of its own, because closedir closes the one it was given and m_folder must stay
    // open.
    int fd = ::openat(m_folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (is_temporary_of(entry->d_name, m_name)) ::unlinkat(m_folder, entry->d_name, 0);
    }
    ::closedir(dir);
}

// flock has no time limit, so the lock is tried without blocking every 10 ms until the deadline; a
// wait of 0 still tries once. The lock file is left in place on release: if it were removed, two
// programs could hold locks on two different files of that name.
FileLock::FileLock(const DescriptionFile& file, std::chrono::milliseconds wait) {
    std::string lock_name = file.name() + ".lock";
    std::string lock_path = file.path() + ".lock";
    int fd = ::openat(file.folder(), lock_name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = reason(lock_path, "cannot be created or opened");
        return;
    }
    auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return;
        }
        // Saved at once, because the calls below may change errno before the message is built.
        int why = errno;
        if (why != EWOULDBLOCK && why != EINTR) {
            m_error = reason(lock_path, "cannot be locked", why);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            m_error = lock_path + ": cannot be locked: another program held it for " +
                      std::to_string(wait.count()) + " ms (" + std::strerror(why) + ")";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(fd);
}

FileLock::~FileLock() {
    if (m_fd >= 0) ::close(m_fd);   // closing releases the lock
}

std::chrono::milliseconds lock_wait() {
    return g_lock_wait;
}
// A lock already being waited for keeps the time it was given.
void set_lock_wait(std::chrono::milliseconds wait) {
    g_lock_wait = wait;
}

}   // namespace nwcalls
