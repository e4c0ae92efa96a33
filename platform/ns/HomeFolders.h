#pragma once

#include <optional>
#include <string>

namespace ns::paths {

// Once a home is locked (HomeLock), home() is the locked folder's descriptor as /proc/self/fd/N,
// so that every store, ours or a library's that opens by name, reaches the folder judged and
// locked, never what its name leads to later.

// `text` with the locked home's descriptor name given back as the name the home was given by,
// for a person to read (the log does this to every line).
std::string named(const std::string& text);
// Why a folder in the home must not be written in, or none (also for a folder outside it): it,
// or a folder between it and the home, is a link, belongs to another user, or can be written by
// others. Whoever could write there could put a link at a store's name.
std::optional<std::string> unsafeFolder(const std::string& folder);

}  // namespace ns::paths
