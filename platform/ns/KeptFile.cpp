#include "platform/ns/KeptFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>

#include "platform/ns/Files.h"
#include "platform/ns/HomeFolders.h"
#include "platform/ns/Log.h"

namespace ns {
namespace {

std::string folderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

}  // namespace

KeptFile::KeptFile(std::string path, uint64_t maxBytes, std::string what, unsigned mode)
    : path_(std::move(path)), maxBytes_(maxBytes), what_(std::move(what)), mode_(mode & 07777) {}

std::optional<std::string> KeptFile::load(const std::function<bool(std::string_view)>& takes) {
    files::ReadResult file = files::read(path_, maxBytes_);
    if (file.status == files::ReadStatus::kMissing) return std::nullopt;
    if (file && takes(file.bytes)) {
        blocked_ = false;
        return std::move(file.bytes);
    }
    if (file.status == files::ReadStatus::kFailed) {
        // No permission, too many open files, an I/O error: nothing says the file is damaged.
        // It stays as it is, for the next launch, and is not written over by this run, which
        // goes without it.
        blocked_ = true;
        blockedWhy_ = "it could not be read (" + file.reason + ")";
        Log::error(what_ + " " + path_ + " cannot be read now (" + file.reason +
                   "); left as it is, and this run goes without it");
        return std::nullopt;
    }
    const std::string why = file ? "not in its format" : file.reason;
    const auto aside = files::setAside(path_);
    if (!aside) {
        blocked_ = true;
        blockedWhy_ = "it is damaged";
        Log::error(what_ + " " + path_ + " does not read (" + why +
                   ") and cannot be set aside; it is left as it is and not written over");
        return std::nullopt;
    }
    blocked_ = false;
    const std::string previous = previousPath();
    files::ReadResult copy = files::read(previous, maxBytes_);
    if (!copy || !takes(copy.bytes)) {
        const std::string copyWhy = copy.status == files::ReadStatus::kMissing ? "there is none"
                                    : copy                                     ? "not in its format"
                                                                               : copy.reason;
        Log::error(what_ + " " + path_ + " does not read (" + why + "); set aside as " + *aside +
                   "; its last good copy " + previous + " does not read either (" + copyWhy +
                   "): starting empty");
        return std::nullopt;
    }
    Log::error(what_ + " " + path_ + " does not read (" + why + "); set aside as " + *aside +
               "; read its last good copy " + previous + " instead");
    // The file is put back at once: a crash before the next save must not find it missing.
    if (!files::writeAtomically(path_, copy.bytes, mode_))
        Log::error("cannot put the last good copy back as " + path_);
    return std::move(copy.bytes);
}

bool KeptFile::keepPrevious() {
    struct stat st, kept;
    // Nothing saved yet, or the file went aside: the last good copy stays as it is.
    if (::lstat(path_.c_str(), &st) != 0) return true;
    const std::string previous = previousPath();
    // Already the last good copy (a save after it failed): a rename of a name onto another name
    // of its own file does nothing, and would leave the temporary behind.
    if (S_ISREG(st.st_mode) && ::lstat(previous.c_str(), &kept) == 0 && kept.st_dev == st.st_dev &&
        kept.st_ino == st.st_ino)
        return true;
    static std::atomic<unsigned> counter{0};
    // A second name for the file's bytes costs no copy; the save after it flushes the folder. It
    // shares the file's mode, so only a file no wider than the store's own is linked.
    if (S_ISREG(st.st_mode) && (st.st_mode & 07777 & ~mode_) == 0) {
        for (int tries = 0; tries < 1000; ++tries) {
            // Named as writeAtomically's temporaries are, so that a kill between the two steps
            // leaves nothing a later start does not sweep; a name taken is never replaced.
            const std::string temp = previous + ".tmp" + std::to_string(::getpid()) + "." +
                                     std::to_string(counter.fetch_add(1));
            if (::link(path_.c_str(), temp.c_str()) != 0) {
                if (errno == EEXIST) continue;
                break;
            }
            if (::rename(temp.c_str(), previous.c_str()) == 0) return true;
            ::unlink(temp.c_str());
            return false;
        }
    }
    // A file system without hard links, a file made wider than the store's mode, or a link the
    // user put in the file's place (whose own mode, 0777, says nothing of the file's).
    auto bytes = files::read(path_, maxBytes_);
    return bytes && files::writeAtomically(previous, bytes.bytes, mode_);
}

bool KeptFile::save(std::string_view bytes) {
    if (blocked_) {
        Log::error(what_ + " not saved: " + path_ + " is not written over, as " + blockedWhy_);
        return false;
    }
    // The home was judged at the start and is reached through what was judged; whoever could
    // still change it (its user, root) must not have opened it, or the store's folder, to others.
    if (auto why = paths::HomeLock::unsafeNow();
        why || (why = paths::unsafeFolder(folderOf(path_)))) {
        Log::error(what_ + " not saved: " + *why);
        return false;
    }
    if (!keepPrevious()) Log::warning("cannot keep the last good copy of " + path_);
    return files::writeAtomically(path_, bytes, mode_);
}

}  // namespace ns
