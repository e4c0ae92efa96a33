#include "platform/gfx/FontFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <unordered_map>

namespace gfx {

std::shared_ptr<const FontFile> FontFile::open(const std::string& path) {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::weak_ptr<const FontFile>> files;
    std::lock_guard lock(mutex);
    if (auto it = files.find(path); it != files.end())
        if (auto file = it->second.lock()) return file;
    // Not blocking: a FIFO where a font should be is refused below, not waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* mapped = MAP_FAILED;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        mapped = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) return nullptr;
    std::shared_ptr<const FontFile> file(
        new FontFile(static_cast<const uint8_t*>(mapped), size_t(st.st_size)));
    files[path] = file;
    return file;
}

FontFile::~FontFile() {
    ::munmap(const_cast<uint8_t*>(data_), size_);
}

}  // namespace gfx
