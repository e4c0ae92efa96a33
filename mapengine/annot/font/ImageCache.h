#pragma once

#include <string>
#include <utility>

#include "mapengine/annot/font/AnnotObject.h"
#include "mapengine/utility/cache/AnnotCacheTypes.h"
#include "mapengine/utility/cache/LRUCache.h"

namespace vodiziva::engine::annot {

// Glyph images and glyph cell sizes by (style name, character), and icons under code 0xFFFE.
class ImageCache : public zedor::collection::LRUCache<ImageCacheKey, ImageCacheValue> {
  public:
    static constexpr uint16_t kIconCode = 0xFFFE;

    // The base's own capacity is set out of reach; this cache trims to its own limit.
    ImageCache() : LRUCache(1 << 30) {}
    ImageCacheValue get(const std::string& name, uint16_t code);
    ImageCacheValue put(const std::string& name, uint16_t code,
                        const zedor::core::AutoPtr<annotation::TextureBitmap>& image, int width,
                        int height);
    // Removes least recent entries until the count fits, then keeps the new limit.
    void setCapacity(int capacity);
    int getCapacity() const { return limit_; }
    void cleanCount() { requests_ = hits_ = 0; }
    void printCount() const;
    int requests() const { return requests_; }
    int hits() const { return hits_; }

  private:
    int limit_ = 10;
    int requests_ = 0;
    int hits_ = 0;
};

// The largest character cell of a style, by (style name, screen density).
class WordSizeCache
    : public zedor::collection::LRUCache<std::pair<std::string, int>, std::pair<int, int>> {
  public:
    WordSizeCache() : LRUCache(2000) {}
    std::pair<int, int> get(const std::string& name, int density) {
        return LRUCache::get(std::make_pair(name, density));
    }
    void put(const std::string& name, int density, int width, int height) {
        LRUCache::put(std::make_pair(name, density), std::make_pair(width, height));
    }
};

}  // namespace vodiziva::engine::annot
