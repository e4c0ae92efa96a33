#include "naviengine/src/StoredFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace norvi::map::naviengine {
namespace {

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

StoredRead refuse(std::string* why, const std::string& reason) {
    if (why != nullptr) *why = reason;
    return StoredRead::kRefused;
}

// The system's own failure, as the platform's reader takes it: a passing condition, not damage.
StoredRead unreadable(std::string* why, int error) {
    if (why != nullptr) *why = std::strerror(error);
    return StoredRead::kUnreadable;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A rename outlives a power cut only once its folder's entries reach the disk.
void syncFolder(const std::string& folder) {
    Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0) ::fsync(dir.fd);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

}  // namespace

StoredRead ReadStoredFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                          std::string* why) {
    bytes.clear();
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    Fd in{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (in.fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return StoredRead::kMissing;
        // A socket cannot be opened at all.
        if (errno == ENXIO) return refuse(why, "not a regular file");
        return unreadable(why, errno);
    }
    struct stat st;
    if (::fstat(in.fd, &st) != 0) return unreadable(why, errno);
    if (!S_ISREG(st.st_mode))
        return refuse(why, S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file");
    const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
    if (std::size_t(st.st_size) > maxBytes) return refuse(why, tooLarge);
    // One byte past the bound tells a file that grew beyond it while read from one that ended.
    char buf[1 << 14];
    for (ssize_t n; (n = ::read(in.fd, buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            bytes.clear();
            return unreadable(why, errno);
        }
        if (bytes.size() + std::size_t(n) > maxBytes) {
            bytes.clear();
            return refuse(why, tooLarge);
        }
        bytes.append(buf, std::size_t(n));
    }
    return StoredRead::kRead;
}

bool ReplaceStoredFile(const std::string& path, std::string_view bytes, mode_t mode,
                       std::string* why) {
    static std::atomic<unsigned> serial{0};
    const auto fail = [why](const std::string& reason) {
        if (why != nullptr) *why = reason;
        return false;
    };
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return fail(S_ISDIR(st.st_mode) ? "a folder stands there" : "not a regular file");
    // A name of this write's own, made new: nothing standing there is opened or waited on.
    const std::string temp =
        path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(serial.fetch_add(1));
    Fd out{::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode)};
    if (out.fd < 0) return fail(std::strerror(errno));
    // The umask must not loosen or tighten what the caller asked for.
    bool ok = ::fchmod(out.fd, mode) == 0 && writeAll(out.fd, bytes) && ::fsync(out.fd) == 0;
    std::string reason = ok ? std::string() : std::strerror(errno);
    ok = ::close(out.fd) == 0 && ok;
    out.fd = -1;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        reason = std::strerror(errno);
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return fail(reason.empty() ? "not written" : reason);
    }
    syncFolder(folderOf(path));
    return true;
}

}  // namespace norvi::map::naviengine
