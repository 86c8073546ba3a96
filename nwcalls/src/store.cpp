// File handling with POSIX calls: every error is reported, none thrown.
#include "store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace nwcalls {
namespace {

std::chrono::milliseconds g_lock_wait{3000};

std::string reason(const std::string& path, std::string_view what) {
    return path + ": " + std::string(what) + ": " + std::strerror(errno);
}

std::string directory_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void sync_directory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}   // namespace

bool read_text_file(const std::string& path, std::string& text, std::string& error) {
    // Not blocking: a FIFO or a device in the description's place must not
    // hang the start.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = reason(path, "cannot open");
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
        ::close(fd);
        return false;
    }
    text.clear();
    char chunk[8192];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = reason(path, "cannot read");
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
        if (text.size() > kMaxDescriptionBytes) {
            error = path + ": larger than " + std::to_string(kMaxDescriptionBytes) + " bytes";
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

namespace {

enum class Placing { Replace, OnlyIfAbsent };

// Writes text beside path (mode 0600, flushed) and puts it in place: renamed
// over path, or linked to it only if path does not exist yet.
bool place_file(const std::string& path, std::string_view text, Placing placing, std::string& error) {
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = reason(temp, "cannot create");
        return false;
    }
    bool ok = ::fchmod(fd, 0600) == 0 && write_all(fd, text) && ::fsync(fd) == 0;
    if (!ok) error = reason(temp, "cannot write");
    if (::close(fd) != 0 && ok) {
        error = reason(temp, "cannot write");
        ok = false;
    }
    if (ok && placing == Placing::Replace && ::rename(temp.c_str(), path.c_str()) != 0) {
        error = reason(path, "cannot replace");
        ok = false;
    }
    if (ok && placing == Placing::OnlyIfAbsent && ::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
        error = reason(path, "cannot create");
        ok = false;
    }
    if (!ok || placing == Placing::OnlyIfAbsent) ::unlink(temp.c_str());
    if (!ok) return false;
    // The new file is in place by now; a directory that cannot be flushed
    // only delays its durability, so the change stands.
    sync_directory(directory_of(path));
    return true;
}

}   // namespace

bool replace_file(const std::string& path, std::string_view text, std::string& error) {
    return place_file(path, text, Placing::Replace, error);
}

bool create_file_once(const std::string& path, std::string_view text, std::string& error) {
    return place_file(path, text, Placing::OnlyIfAbsent, error);
}

FileLock::FileLock(const std::string& path, std::chrono::milliseconds wait) {
    std::string lock_path = path + ".lock";
    int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) break;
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
void set_lock_wait(std::chrono::milliseconds wait) {
    g_lock_wait = wait;
}

}   // namespace nwcalls
