#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "mapengine/utility/core/AutoPtr.h"

// The label engine's cache types that the engine base library's LRU cache is built for. The
// label engine owns the bitmap and label classes and defines them in full.
namespace vodiziva::engine::annotation {
class TextureBitmap;
class TextAnnotation2D;
}  // namespace vodiziva::engine::annotation

namespace vodiziva::engine::annot {

struct ImageCacheKey {
    std::string text;
    uint16_t size = 0;

    // By size, then by text as C strings.
    bool operator<(const ImageCacheKey& other) const {
        if (size != other.size) return size < other.size;
        return std::strcmp(text.c_str(), other.text.c_str()) < 0;
    }
};

// Keeps its bitmap alive while the entry is in the cache. Copy it where TextureBitmap is
// complete.
struct ImageCacheValue {
    zedor::core::AutoPtr<vodiziva::engine::annotation::TextureBitmap> bitmap;
    int width = 0;
    int height = 0;
};

}  // namespace vodiziva::engine::annot
