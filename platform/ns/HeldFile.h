#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ns/Files.h"

namespace ns::files {

// A file named from outside the home (on the command line), judged as the home is: every folder
// on the way, every link met and the folder it lies in, and the file itself must be this user's
// or the system's, and no folder writable by others unless sticky (as /tmp, where only an
// entry's owner moves it). Its links are followed once, when it is held; from then on it is
// reached through the folder they led to, held open, never by a name again. Its saves make their
// temporaries in that folder and rename them over its name there: nothing found at its name
// later (a link another user put in a sticky folder) is followed.
class HeldFile {
  public:
    // Makes the missing folders on the way (this user's alone). None when `path` is not safe
    // (`unsafe` set) or cannot be reached, with `error` saying which entry and why.
    static std::unique_ptr<HeldFile> hold(const std::string& path, std::string* error,
                                          bool* unsafe);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    // Where its links led: the folder's real path and the file's name, for messages.
    const std::string& path() const { return path_; }
    // False when something other than a regular file stands at its name.
    bool fileOrNothing() const;
    // read() of the file in its folder, never through a link.
    ReadResult read(uint64_t maxBytes) const;
    // writeAtomically() in its folder, replacing only a regular file (or nothing) at its name.
    bool write(std::string_view bytes, unsigned mode) const;
    // Opens the name `path()` + `suffix` in its folder, never following a link.
    int openBeside(const std::string& suffix, int flags, unsigned mode) const;
    // sweepStaleTemporariesOf() for this file, in its folder.
    size_t sweepStaleTemporaries() const;

  private:
    HeldFile(int folder, std::string name, std::string path)
        : folder_(folder), name_(std::move(name)), path_(std::move(path)) {}
    int folder_;
    std::string name_;
    std::string path_;
};

}  // namespace ns::files
