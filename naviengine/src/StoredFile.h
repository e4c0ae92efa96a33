#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace norvi::map::naviengine {

// The engine's files at rest (its caches, logs, the keychain, a track a person names) are read
// as hostile: a crash or a full disk cuts them, and a folder or a FIFO may stand in their place.
// A file the system will not open or read for now (no permission, too many open files, an I/O
// error) is not known to be damaged: that is kUnreadable, never kRefused.
enum class StoredRead { kRead, kMissing, kRefused, kUnreadable };

// Reads `path` whole when it is a regular file of at most `maxBytes`. Opening never waits (a FIFO
// in its place is refused, not waited on); a folder, a device or a longer file is refused too,
// and `why` says so for the log line that names the file. An open or a read the system fails is
// kUnreadable, with `why`.
StoredRead ReadStoredFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                          std::string* why = nullptr);

// Replaces `path` with `bytes`: written to a temporary file beside it, synced, renamed over it and
// the folder synced, so that a crash leaves the old file or the new one, never a part. Only a
// regular file (or nothing) is replaced; a folder or a FIFO in its place is refused, with `why`.
bool ReplaceStoredFile(const std::string& path, std::string_view bytes, mode_t mode = 0644,
                       std::string* why = nullptr);

}  // namespace norvi::map::naviengine
