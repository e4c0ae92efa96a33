#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ns {

// The sandboxed home: $ZUVO_HOME (default ~/.local/share/zuvo, the user's folder being $HOME or,
// when that is unset or empty, the password database's) with Documents/, Library/ (Caches/,
// Preferences/) and tmp/. Until a home is locked, paths are read from the environment on every
// call, so a test sandbox takes effect at once; once one is, home() is the locked folder's
// descriptor as /proc/self/fd/N, so that every store, ours or a library's that opens by name,
// reaches the folder judged and locked, never what its name leads to later (HomeFolders.h has
// what goes with that). home() is empty when no folder of the user's is known (a HOME that is
// not an absolute path names none). The engines and the speech library are handed these folders
// by the application; nothing else reads the environment for them.
namespace paths {
std::string home();
std::string documents();
std::string library();
std::string caches();
std::string preferences();
std::string tmp();
// "~" and "~/x" become the sandbox home; anything else is returned as it is.
std::string expandTilde(const std::string& path);
// Makes the folders above exist.
void ensureSandbox();

// One process a home: a second one would write its own copy of every store over the first's.
// The lock is the kernel's, on the home folder itself, and goes with the process however it
// ends, so a crash never leaves the home locked.
class HomeLock {
  public:
    // Makes the home when it is missing (its new folders this user's alone) and locks it; none
    // when another process holds it, it cannot be made, or it is not safe (the home, a folder
    // above it up to the root, or a link on the way or the folder it lies in, belongs to another
    // user or can be written by others, a sticky folder such as /tmp above an entry of this
    // user's excepted), with `error` naming the home and why. From then on home() is the folder
    // judged and locked.
    static std::unique_ptr<HomeLock> take(std::string* error);
    // Why the locked home must not be written into now, or none (also when no home is locked):
    // it was given to another user or opened to others during the run. Asked just before a file
    // holding secrets is written.
    static std::optional<std::string> unsafeNow();
    ~HomeLock();
    HomeLock(const HomeLock&) = delete;
    HomeLock& operator=(const HomeLock&) = delete;

  private:
    explicit HomeLock(int fd) : fd_(fd) {}
    int fd_;
};
}  // namespace paths

namespace files {
bool exists(const std::string& path);
bool isDirectory(const std::string& path);
std::optional<uint64_t> size(const std::string& path);
// Modification time, wall seconds since 1970.
std::optional<double> modificationDate(const std::string& path);
// Names in a folder, sorted; empty when it is missing.
std::vector<std::string> list(const std::string& folder);
// Paths below `folder` (recursively) whose names end in "." + extension, sorted.
std::vector<std::string> walk(const std::string& folder, const std::string& extension);

// Folders made in the home are this user's alone (0700), whatever the umask.
bool makeDirectories(const std::string& path);
// Removes a file or a whole folder; true when nothing is left there.
bool removeAll(const std::string& path);
bool move(const std::string& from, const std::string& to);
bool copy(const std::string& from, const std::string& to);

// Writes a temporary file beside `path`, flushes it, renames it over `path` and flushes the
// folder, so readers see the old bytes or the new ones, never a part, even after a power cut.
// The temporary is always a new file this call made, never one it found at its name. Makes the
// folder when missing. Replaces only a regular file (or nothing): anything else at `path` is
// refused; a link is written through to the file it names unless it is another user's or lies
// in a folder others can write into. Refused in a folder of the home that is not safe
// (paths::unsafeFolder, in HomeFolders.h), and, through a link, in a folder others could write.
bool writeAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0644);
// A new file of this process's at "TARGET.tmpPID.RANDOM" (twelve letters and digits drawn as
// mkstemp draws them, drawn again while taken), for a writer that renames it over `target`: no
// name can be made ahead of it, and none found is opened or followed. Descriptor, or -1 (errno).
int openNewTemporary(const std::string& target, unsigned mode, std::string* temp);
// Removes the temporaries writeAtomically left when its process was killed mid-write (a PID that
// no longer runs) in `folder`, and below it when `recursive`; returns how many went. Only regular
// files of this user's with no other name: another user's of such a name stay.
size_t sweepStaleTemporaries(const std::string& folder, bool recursive);
// The same for the temporaries of the one file `path`, in the folder `path` names (never through
// a link at its name): a folder that is not the application's own.
size_t sweepStaleTemporariesOf(const std::string& path);
// Adds `bytes` at the end of a regular file (made when missing), whole or not at all. Opening
// never blocks: a FIFO, a device or a folder at `path` is refused, with `why` saying so.
bool append(const std::string& path, std::string_view bytes, std::string* why = nullptr);

// What a read of a whole file found.
enum class ReadStatus {
    kRead,
    kMissing,     // nothing at the path (or a folder above it is missing)
    kNotRegular,  // a folder, a device, a FIFO or a socket: never read, never waited on
    kTooLarge,    // more bytes than the reader's bound
    kFailed,      // the system refused the open or the read
};
struct ReadResult {
    ReadStatus status = ReadStatus::kMissing;
    std::string bytes;               // the file's bytes when read
    std::string reason;              // why not, as a phrase for a log line ("not a regular file")
    bool cut = false;                // readLeading only: the file goes on past the bytes read
    bool wantOfDescriptors = false;  // not opened: the process is out of file descriptors
    explicit operator bool() const { return status == ReadStatus::kRead; }
};
// Reads a regular file (or one a symbolic link names) whole, when it holds at most `maxBytes`.
// Opening never blocks (a FIFO in the file's place is refused, not waited on), and a file that
// grows while it is read is cut off at the bound, not followed.
ReadResult read(const std::string& path, uint64_t maxBytes);
// As read(), but a longer file gives its first `maxBytes` bytes (and `cut`), for a reader that
// needs only the start of a long list.
ReadResult readLeading(const std::string& path, uint64_t maxBytes);
// The bound a reader without one of its own has: well above any file the application keeps
// whole (settings, archives, pictures, prompts) and well below what the phone could hold.
inline constexpr uint64_t kDefaultReadLimitBytes = 64ull << 20;
// read()'s bytes, or none; a file that is there but refused is logged as an error naming it.
std::optional<std::string> readAll(const std::string& path,
                                   uint64_t maxBytes = kDefaultReadLimitBytes);
std::optional<std::vector<std::string>> readLines(const std::string& path,
                                                  uint64_t maxBytes = kDefaultReadLimitBytes);
// Moves a file (or whatever stands at `path`) that does not read out of the way, to
// "NAME.corrupt" (or the suffix given), else the first free "NAME.corrupt.N": a store never
// writes over it, and nothing set aside earlier is replaced. The name it went to, or none when
// it could not move.
std::optional<std::string> setAside(const std::string& path,
                                    const std::string& suffix = ".corrupt");
// Marks a path as not to be backed up (a user. attribute); false where the file system
// keeps no such attributes, which is harmless.
bool excludeFromBackup(const std::string& path);
bool changeDirectory(const std::string& path);
}  // namespace files

}  // namespace ns
