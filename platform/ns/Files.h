#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ns {

// The sandboxed home: $ZUVO_HOME (default ~/.local/share/zuvo) with Documents/, Library/
// (Caches/, Preferences/) and tmp/. Paths are read from the environment on every call, so a
// test sandbox takes effect at once.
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

bool makeDirectories(const std::string& path);
// Removes a file or a whole folder; true when nothing is left there.
bool removeAll(const std::string& path);
bool move(const std::string& from, const std::string& to);
bool copy(const std::string& from, const std::string& to);

// Writes a temporary file beside `path`, flushes it and renames it over `path`, so readers see
// the old bytes or the new ones, never a part. Makes the folder when missing.
bool writeAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0644);
// Removes the temporaries writeAtomically left when its process was killed mid-write (named
// "NAME.tmpPID.N" for a PID that no longer runs) in `folder`, and below it when `recursive`;
// returns how many went.
size_t sweepStaleTemporaries(const std::string& folder, bool recursive);
bool append(const std::string& path, std::string_view bytes);
std::optional<std::string> readAll(const std::string& path);
std::optional<std::vector<std::string>> readLines(const std::string& path);
// Marks a path as not to be backed up (a user. attribute); false where the file system
// keeps no such attributes, which is harmless.
bool excludeFromBackup(const std::string& path);
bool changeDirectory(const std::string& path);
}  // namespace files

}  // namespace ns
