#include "naviengine/src/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "naviengine/src/NaviConsole.h"

namespace norvi::map::naviengine {

FILE* OpenPrivateFile(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO in the file's place waits for a reader that may never
    // come; only a regular file is written.
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    // Something other than a file in its place is named: a missing folder is no news.
    const auto refused = [&path] {
        NaviConsoleLine(NaviConsoleLevel::kWarning, "not written, no regular file: " + path);
        return nullptr;
    };
    if (fd < 0) return errno == ENXIO || errno == EISDIR ? refused() : nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refused();
    }
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    // O_CREAT's mode applies only to a new file, and the umask could loosen nothing but may
    // have been set oddly: the mode is set either way.
    if (::fchmod(fd, 0600) != 0) {
        ::close(fd);
        return nullptr;
    }
    FILE* f = ::fdopen(fd, "w");
    if (f == nullptr) ::close(fd);
    return f;
}

}  // namespace norvi::map::naviengine
