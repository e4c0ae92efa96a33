#include "mapengine/annot/font/ImageCache.h"

#include "mapengine/utility/utils/Logger.h"

namespace vodiziva::engine::annot {

ImageCacheValue ImageCache::get(const std::string& name, uint16_t code) {
    ++requests_;
    ImageCacheValue value = LRUCache::get(ImageCacheKey{name, code});
    if (value.width != 0) ++hits_;
    return value;
}

ImageCacheValue ImageCache::put(const std::string& name, uint16_t code,
                                const zedor::core::AutoPtr<annotation::TextureBitmap>& image,
                                int width, int height) {
    ImageCacheValue value;
    value.bitmap = image;
    value.width = width;
    value.height = height;
    ImageCacheKey key{name, code};
    LRUCache::remove(key);
    while (used() + 1 > limit_ && tail() != nullptr) removeLast();
    LRUCache::put(key, value);
    return value;
}

void ImageCache::setCapacity(int capacity) {
    while (used() > capacity && tail() != nullptr) removeLast();
    limit_ = capacity;
}

void ImageCache::printCount() const {
    zedor::utils::logger::debug(
        "AnnotResolver::resolve:word cache hit rate: " + std::to_string(hits_) + "/" +
        std::to_string(requests_) + " ========\n");
}

}  // namespace vodiziva::engine::annot
