#pragma once

#include <cstddef>
#include <string_view>

namespace ns::files {

// Names a server or a file hands over may only become one component of a path, and only when
// they can name nothing but an entry of the folder they are joined to: not empty, no "/", no
// "..", no NUL, at most `maxBytes` long (short enough that a prefix and an extension still
// fit the file system's limit). Anything else is refused, never mended.
inline constexpr size_t kMaxPlainNameBytes = 128;
bool isPlainFileName(std::string_view name, size_t maxBytes = kMaxPlainNameBytes);

}  // namespace ns::files
