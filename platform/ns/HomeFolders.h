#pragma once

#include <memory>
#include <optional>
#include <string>

namespace ns::paths {

// Once a home is locked (HomeLock), home() is the locked folder's descriptor as /proc/self/fd/N,
// so that every store, ours or a library's that opens by name, reaches the folder judged and
// locked, never what its name leads to later.

// `text` with the locked home's descriptor name given back as the name the home was given by,
// for a person to read (the log does this to every line).
std::string named(const std::string& text);
// Opens the home for its stores: makes it when missing (nothing in a folder on the way that is
// not safe), makes its Documents, Library (Caches, Preferences) and tmp, each this user's alone
// whatever the umask, and judges them and every folder below the home as the home is judged
// (unsafeFolder). False when one is missing or not safe, with `error` (or, without one, the
// log) naming it in one line. HomeLock::take does this for the home it locks, and
// ensureSandbox() for a program that uses the stores without locking one (the demo, a tool).
bool openHome(std::string* error);
// Why a folder in the home must not be written in, or none (also for a folder outside it): it,
// or a folder between it and the home, is a link, belongs to another user, or can be written by
// others. Whoever could write there could put a link at a store's name.
std::optional<std::string> unsafeFolder(const std::string& folder);

// A folder a library writes in by names of its own (the tile cache's database), held open: its
// path(), /proc/self/fd/N, reaches the folder judged whatever its name leads to later, for as
// long as this lives.
class HeldFolder {
  public:
    // Makes `folder` when it is missing (this user's alone, nothing made in a folder on the way
    // that is not safe), judges it as the home's folders are (outside the home, every entry on
    // the way as the home's), and opens it. None when it must not be written in, with `why`
    // naming it and why in one phrase.
    static std::unique_ptr<HeldFolder> open(const std::string& folder, std::string* why);
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    explicit HeldFolder(int fd);
    int fd_;
    std::string path_;
};

}  // namespace ns::paths
