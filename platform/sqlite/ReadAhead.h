#pragma once

struct sqlite3;

namespace sqlite::detail {

// The name of the file layer every connection opens through: the system's own, which can read a
// database file ahead in chunks of several pages while a connection reads all of it, and which
// reaches a file named through a descriptor ("/proc/self/fd/N/...") and its journals through
// that descriptor, never through the name its folder had when it was opened.
// Null when it could not be registered (the system's layer is then used as it is).
const char* readAheadVfs();

// Reads the connection's main file ahead (on), or page by page as the engine asks (off, as
// opened). False when the connection's file is not one of the layer's.
bool setReadAhead(sqlite3* db, bool on);

}  // namespace sqlite::detail
