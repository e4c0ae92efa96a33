#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace gfx {

// A font file mapped read-only, once in the process however many faces are opened on it: the
// interface's text and the map's labels read one copy of a CJK font's pages instead of a
// mapping each.
class FontFile {
  public:
    // The file's one mapping while anyone holds it; null when the file cannot be read or is
    // empty.
    static std::shared_ptr<const FontFile> open(const std::string& path);
    ~FontFile();
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

  private:
    FontFile(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    const uint8_t* data_;
    size_t size_;
};

}  // namespace gfx
