#include "tools/mapwriter/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace fixtures {

namespace {

std::atomic<WriteFunction> writeFunction{nullptr};
thread_local std::string lastFailure;

bool fail(std::string* error, const std::filesystem::path& path, const std::string& why) {
    lastFailure = path.string() + ": " + why;
    if (error != nullptr) *error = lastFailure;
    return false;
}

bool writeAll(int fd, std::string_view bytes) {
    WriteFunction write = writeFunction.load();
    if (write == nullptr) write = ::write;
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;  // a write that makes no progress never will
            return false;
        }
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

sigset_t interrupts() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

const std::string& lastWriteFailure() {
    return lastFailure;
}

void setWriteFunction(WriteFunction write) {
    writeFunction.store(write);
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error) {
    std::string name = path.string() + ".XXXXXX";
    std::vector<char> temporary(name.begin(), name.end());
    temporary.push_back('\0');
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return fail(error, path, std::strerror(errno));
    const std::string temp(temporary.data());
    bool ok = ::fchmod(fd, 0644) == 0 && writeAll(fd, bytes);
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && HeldSignals::interrupted()) {
        ok = false;
        saved = EINTR;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return fail(error, path, saved == EINTR ? "interrupted" : std::strerror(saved));
    }
    return true;
}

HeldSignals::HeldSignals() {
    const sigset_t set = interrupts();
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previousFileSize_);
}

HeldSignals::~HeldSignals() {
    sigset_t pending;
    ::sigpending(&pending);
    for (int sig : {SIGINT, SIGTERM}) {
        if (!sigismember(&pending, sig)) continue;
        ::signal(sig, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, sig);
        ::sigprocmask(SIG_UNBLOCK, &one, nullptr);  // delivered here: the process ends
    }
    ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
    ::sigaction(SIGXFSZ, &previousFileSize_, nullptr);
}

bool HeldSignals::interrupted() {
    sigset_t pending;
    if (::sigpending(&pending) != 0) return false;
    return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1;
}

}  // namespace fixtures
