#pragma once

#include <cstdio>
#include <string>

namespace norvi::map::naviengine {

// Opens `path` for writing from its start, readable and writable by its owner only: the
// engine's traces hold positions, request lines with the device and user ids. A file an older
// run left open to everyone is closed up as well. Null when it cannot be opened, or when no
// regular file stands there (a FIFO is refused, never waited on). While the file is open in the
// process, a second opener writes on through the same descriptor, after what is there; the file
// is made anew once all have closed it (or it left its name).
FILE* OpenPrivateFile(const std::string& path);

// A new file this process made at `path` (open(2) `flags` with O_CREAT, O_EXCL and O_NOFOLLOW
// added): a regular file there is removed first, never written through or truncated in place;
// anything else there (a link, a FIFO, a folder) stays and fails the open with EEXIST.
int OpenNewFile(const std::string& path, int flags, unsigned mode);

}  // namespace norvi::map::naviengine
