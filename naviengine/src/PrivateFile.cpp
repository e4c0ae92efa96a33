#include "naviengine/src/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "naviengine/src/NaviConsole.h"

namespace norvi::map::naviengine {

namespace {

// A file open through OpenPrivateFile: every opener in the process while it is open writes
// through this one descriptor, so none makes the file anew under another (taking its lines) or
// is refused by the file the other made.
struct SharedFile {
    std::string path;
    int fd = -1;
    int users = 0;       // under openFilesMutex()
    std::mutex writing;  // a buffer's bytes go out together
};

std::mutex& openFilesMutex() {
    static auto* m = new std::mutex;
    return *m;
}

std::map<std::string, SharedFile*>& openFiles() {
    static auto* files = new std::map<std::string, SharedFile*>;
    return *files;
}

// Whether the file open as `fd` is still the one its name leads to (not moved aside or removed).
bool stillAtItsName(int fd, const std::string& path) {
    struct stat open, named;
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           S_ISREG(named.st_mode) && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// A new regular file of the owner's alone at `path`, or -1.
int makePrivate(const std::string& path) {
    // A file made anew: one found at the name (another's, or a link) is never written into, and
    // a FIFO in its place is refused rather than waited on.
    const int fd = OpenNewFile(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    // Something other than a file in its place is named: a missing folder is no news.
    const auto refused = [&path] {
        NaviConsoleLine(NaviConsoleLevel::kWarning, "not written, no regular file: " + path);
        return -1;
    };
    if (fd < 0) return errno == EEXIST ? refused() : -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refused();
    }
    // The umask could loosen nothing but may have been set oddly: the mode is set either way.
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || ::fchmod(fd, 0600) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

ssize_t writeShared(void* cookie, const char* data, size_t size) {
    auto* file = static_cast<SharedFile*>(cookie);
    std::lock_guard<std::mutex> g(file->writing);
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(file->fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return done > 0 ? ssize_t(done) : -1;
        done += size_t(n);
    }
    return ssize_t(size);
}

int closeShared(void* cookie) {
    auto* file = static_cast<SharedFile*>(cookie);
    std::lock_guard<std::mutex> g(openFilesMutex());
    if (--file->users > 0) return 0;
    auto it = openFiles().find(file->path);
    if (it != openFiles().end() && it->second == file) openFiles().erase(it);
    const int closed = ::close(file->fd);
    delete file;
    return closed;
}

}  // namespace

int OpenNewFile(const std::string& path, int flags, unsigned mode) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    return ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
}

FILE* OpenPrivateFile(const std::string& path) {
    std::lock_guard<std::mutex> g(openFilesMutex());
    SharedFile*& file = openFiles()[path];
    if (file == nullptr || !stillAtItsName(file->fd, path)) {
        const int fd = makePrivate(path);
        if (fd < 0) {
            if (file == nullptr) openFiles().erase(path);
            return nullptr;
        }
        // One moved aside stays with its openers, and goes when the last of them closes it.
        file = new SharedFile;
        file->path = path;
        file->fd = fd;
    }
    static const cookie_io_functions_t kShared = {nullptr, writeShared, nullptr, closeShared};
    FILE* f = ::fopencookie(file, "w", kShared);
    if (f == nullptr) {
        if (file->users == 0) {
            ::close(file->fd);
            delete file;
            openFiles().erase(path);
        }
        return nullptr;
    }
    ++file->users;
    // Whole lines go out together, so the lines of two openers never mix within one.
    ::setvbuf(f, nullptr, _IOLBF, 0);
    return f;
}

}  // namespace norvi::map::naviengine
