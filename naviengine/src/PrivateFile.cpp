#include "naviengine/src/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "naviengine/src/NaviConsole.h"

namespace norvi::map::naviengine {

int OpenNewFile(const std::string& path, int flags, unsigned mode) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    return ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
}

FILE* OpenPrivateFile(const std::string& path) {
    // A file made anew: one found at the name (another's, or a link) is never written into, and
    // a FIFO in its place is refused rather than waited on.
    const int fd = OpenNewFile(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    // Something other than a file in its place is named: a missing folder is no news.
    const auto refused = [&path] {
        NaviConsoleLine(NaviConsoleLevel::kWarning, "not written, no regular file: " + path);
        return nullptr;
    };
    if (fd < 0) return errno == EEXIST ? refused() : nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refused();
    }
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    // The umask could loosen nothing but may have been set oddly: the mode is set either way.
    if (::fchmod(fd, 0600) != 0) {
        ::close(fd);
        return nullptr;
    }
    FILE* f = ::fdopen(fd, "w");
    if (f == nullptr) ::close(fd);
    return f;
}

}  // namespace norvi::map::naviengine
